// The page's sound cache, the game's missing-file box and the page factory's entry for sound lines. The cache keys
// are lower-cased copies of the file names; load failures still cache the (silent)
// object, so a missing file is reported once per page.
#include "sound/SoundCache.h"

#include <vector>

#include "platform/System.h"
#include "platform/Types.h"
#include "sound/Mixer.h"
#include "sound/SoundFile.h"

SoundCache::SoundCache(Mixer* mixer, MissingSoundReporter reporter) : mixer_(mixer), reporter_(reporter) {}

SoundCache::~SoundCache() { clear(); }

os::WString missingSoundMessage(os::WStringView fullPath) {
  os::WString path(fullPath);
  return os::format(u"Error: can not find the sound / music '%s'.", path.c_str());
}

void showMissingSoundBox(os::WStringView fullPath) {
  os::messageBox(0, missingSoundMessage(fullPath), u"Exception", os::MB_OK | os::MB_ICONEXCLAMATION);
}

Sound* SoundCache::get(os::WStringView folder, os::WStringView name) {
  const os::WString key = os::toLowerAscii(name);
  auto found = sounds_.find(key);
  if (found != sounds_.end()) {
    lastHit_ = true;
    return found->second.get();
  }
  lastHit_ = false;
  std::unique_ptr<Sound> sound;
  const bool wave = key.find(u".wav") != os::WString::npos;
  const bool module = !wave && key.find(u".mod") != os::WString::npos;
  if (wave) sound.reset(new WaveSample);
  else if (module) sound.reset(new ModuleMusic);
  else return nullptr;

  const os::WString path = soundPath(folder, key);
  std::vector<uint8_t> file;
  // The desktop's 16-bit output gets the finer copy of an effect where there is one;
  // the handheld's 8-bit output keeps the file named.
  const bool finer = wave && mixer_ && mixer_->isInitialised() && mixer_->sixteenBit() &&
                     readSoundFile(soundPath(folder, desktopVariantName(key)), file);
  if (!finer && !readSoundFile(path, file)) {
    lastResult_ = kSoundNotFound;
    if (reporter_) reporter_(path);
  } else if (wave) {
    lastResult_ = static_cast<WaveSample*>(sound.get())->loadFromMemory(file.data(), file.size());
  } else {
    lastResult_ = static_cast<ModuleMusic*>(sound.get())->loadFromMemory(file.data(), file.size());
  }
  Sound* result = sound.get();
  sounds_.emplace(key, std::move(sound));
  return result;
}

void SoundCache::clear() {
  if (mixer_)
    for (const auto& entry : sounds_) mixer_->stopEvery(entry.second.get());
  sounds_.clear();
}

os::WString desktopVariantName(os::WStringView name) {
  const size_t dot = name.rfind(u'.');
  const size_t slash = name.find_last_of(u"\\/");
  if (dot == os::WStringView::npos || (slash != os::WStringView::npos && dot < slash)) return os::WString(name) + u"_hq";
  return os::WString(name.substr(0, dot)) + u"_hq" + os::WString(name.substr(dot));
}

Sound* createSoundObject(SoundCache& cache, os::WStringView pageFolder, os::WStringView src) {
  if (src.empty()) return nullptr;
  return cache.get(pageFolder, src);
}
