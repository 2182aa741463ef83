/* A TCG plugin for qemu-user 7.2 that counts the guest instructions a program executes
 * and writes the total when it exits: "instructions N" to the file given as out=FILE, else
 * to standard error. Built for the host, loaded with `qemu-arm -plugin`.
 * Debian ships no plugin header, so the few entry points used are declared here as
 * qemu 7.2's plugin API (version 1) defines them. A translated block whose execution
 * stops early (a fault inside it) still counts whole, as in qemu's own example plugins. */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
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

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  qemu_plugin_register_vcpu_tb_exec_cb(tb, onExec, QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)n);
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
}

KS_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc, char** argv) {
  (void)info;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "out=", 4) == 0 && strlen(argv[i] + 4) < sizeof outPath) {
      strcpy(outPath, argv[i] + 4);
    } else {
      fprintf(stderr, "insn-count: unknown argument %s (only out=FILE)\n", argv[i]);
      return -1;
    }
  }
  qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
  qemu_plugin_register_atexit_cb(id, onExit, NULL);
  return 0;
}
