/* A TCG plugin for qemu-user 7.2 that counts the guest instructions a program executes
 * and writes the total when it exits: "instructions N" to the file given as out=FILE, else
 * to standard error. With profile=FILE it also writes one line per translated block that
 * ran: the instructions executed there, the file its code was loaded from and the offset
 * in that file ("-" for code outside any file), from which a script finds the function.
 * Built for the host, loaded with `qemu-arm -plugin`.
 * Debian ships no plugin header, so the few entry points used are declared here as
 * qemu 7.2's plugin API (version 1) defines them. A translated block whose execution
 * stops early (a fault inside it) still counts whole, as in qemu's own example plugins. */
#include <inttypes.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KS_EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t; /* not read here */
struct qemu_plugin_tb;

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };

typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void* userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void* userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn;
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t index);
void* qemu_plugin_insn_haddr(const struct qemu_plugin_insn* insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void* userdata);

KS_EXPORT int qemu_plugin_version = 1;

/* Guest threads run in parallel under qemu-user: one counter, added to atomically (a
 * plain inline add from two threads at once could lose counts). */
static uint64_t executed;
static char outPath[4096];

static void onExec(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  __atomic_fetch_add(&executed, (uint64_t)(uintptr_t)userdata, __ATOMIC_RELAXED);
}

/* Profile: one record per translated block, in chunks that never move (the exec callback
 * keeps a pointer to its record). */
struct Block {
  uintptr_t host;  /* where qemu keeps the block's first instruction: in the guest file's mapping */
  uint64_t instructions, runs;
};
enum { kChunk = 4096 };
struct Chunk {
  struct Block blocks[kChunk];
  size_t used;
  struct Chunk* next;
};
static char profilePath[4096];
static struct Chunk* chunks;
static pthread_mutex_t chunkLock = PTHREAD_MUTEX_INITIALIZER;

static void onExecProfiled(unsigned int vcpu, void* userdata) {
  (void)vcpu;
  struct Block* b = userdata;
  __atomic_fetch_add(&executed, b->instructions, __ATOMIC_RELAXED);
  __atomic_fetch_add(&b->runs, 1, __ATOMIC_RELAXED);
}

static struct Block* newBlock(void) {
  pthread_mutex_lock(&chunkLock);
  if (!chunks || chunks->used == kChunk) {
    struct Chunk* c = calloc(1, sizeof *c);
    if (!c) {
      pthread_mutex_unlock(&chunkLock);
      return NULL;
    }
    c->next = chunks;
    chunks = c;
  }
  struct Block* b = &chunks->blocks[chunks->used++];
  pthread_mutex_unlock(&chunkLock);
  return b;
}

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  struct Block* b = profilePath[0] ? newBlock() : NULL;
  if (!b) {
    qemu_plugin_register_vcpu_tb_exec_cb(tb, onExec, QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)n);
    return;
  }
  b->host = n ? (uintptr_t)qemu_plugin_insn_haddr(qemu_plugin_tb_get_insn(tb, 0)) : 0;
  b->instructions = n;
  qemu_plugin_register_vcpu_tb_exec_cb(tb, onExecProfiled, QEMU_PLUGIN_CB_NO_REGS, b);
}

/* The guest's files are mapped into qemu's own address space: its /proc/self/maps names
 * the file and offset of every block's code. */
static void writeProfile(void) {
  FILE* out = fopen(profilePath, "w");
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!out || !maps) {
    if (out) fclose(out);
    if (maps) fclose(maps);
    return;
  }
  struct Map {
    uintptr_t from, to;
    uint64_t offset;
    char path[256];
  };
  static struct Map map[4096];
  size_t count = 0;
  char line[4400];
  while (count < sizeof map / sizeof map[0] && fgets(line, sizeof line, maps)) {
    struct Map* m = &map[count];
    unsigned long from, to;
    unsigned long long offset;
    int used = 0;
    if (sscanf(line, "%lx-%lx %*s %llx %*s %*s%n", &from, &to, &offset, &used) != 3) continue;
    m->from = from;
    m->to = to;
    m->offset = offset;
    const char* path = line + used;
    while (*path == ' ') ++path;
    size_t length = strcspn(path, "\n");
    if (length == 0 || path[0] != '/' || length >= sizeof m->path) strcpy(m->path, "-");
    else {
      memcpy(m->path, path, length);
      m->path[length] = 0;
    }
    ++count;
  }
  fclose(maps);
  for (struct Chunk* c = chunks; c; c = c->next)
    for (size_t i = 0; i < c->used; ++i) {
      const struct Block* b = &c->blocks[i];
      if (!b->runs) continue;
      const struct Map* m = NULL;
      for (size_t k = 0; k < count && !m; ++k)
        if (b->host >= map[k].from && b->host < map[k].to) m = &map[k];
      const int inFile = m && m->path[0] == '/';
      fprintf(out, "%" PRIu64 " %s %" PRIx64 "\n", b->runs * b->instructions, inFile ? m->path : "-",
              inFile ? (uint64_t)(b->host - m->from) + m->offset : (uint64_t)0);
    }
  fclose(out);
}

static void onExit(qemu_plugin_id_t id, void* userdata) {
  (void)id;
  (void)userdata;
  char line[64];
  snprintf(line, sizeof line, "instructions %" PRIu64 "\n", __atomic_load_n(&executed, __ATOMIC_RELAXED));
  FILE* f = outPath[0] ? fopen(outPath, "w") : NULL;
  if (f) {
    fputs(line, f);
    fclose(f);
  } else {
    fputs(line, stderr);
  }
  if (profilePath[0]) writeProfile();
}

static int takePath(const char* arg, const char* key, char* path, size_t size) {
  const size_t k = strlen(key);
  if (strncmp(arg, key, k) != 0 || strlen(arg + k) >= size) return 0;
  strcpy(path, arg + k);
  return 1;
}

KS_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (!takePath(argv[i], "out=", outPath, sizeof outPath) &&
        !takePath(argv[i], "profile=", profilePath, sizeof profilePath)) {
      fprintf(stderr, "insn-count: unknown argument %s (out=FILE, profile=FILE)\n", argv[i]);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
  qemu_plugin_register_atexit_cb(id, onExit, NULL);
  return 0;
}
