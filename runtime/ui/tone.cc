#include "runtime/ui/tone.h"

#include <QApplication>
#include <QLibrary>
#include <QMetaObject>
#include <QThreadPool>

#include <cmath>
#include <numbers>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace rt {
namespace {

#ifndef Q_OS_WIN
// The few calls of the ALSA library that a tone needs. The library is loaded
// at run time, so the program needs no sound headers to build and still runs
// (with the desktop bell) where it is missing.
class Alsa {
 public:
  static const Alsa& Get() {
    static const Alsa alsa;
    return alsa;
  }

  // Plays a sine wave on the default playback device. False when there is
  // no library or no device.
  bool Play(int hz, int ms) const {
    if (!open_) return false;
    void* pcm = nullptr;
    if (open_(&pcm, "default", kPlayback, 0) < 0) return false;
    bool played = false;
    if (set_params_(pcm, kS16LittleEndian, kInterleaved, 1, kRate, 1, 100000) >= 0) {
      const std::vector<short> samples = Sine(hz, ms);
      played = writei_(pcm, samples.data(), samples.size()) >= 0;
      if (played) drain_(pcm);
    }
    close_(pcm);
    return played;
  }

 private:
  static constexpr int kPlayback = 0;
  static constexpr int kS16LittleEndian = 2;
  static constexpr int kInterleaved = 3;
  static constexpr unsigned kRate = 22050;

  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  static void Quiet(const char*, int, const char*, int, const char*, ...) {}

  Alsa() {
    QLibrary library("asound", 2);
    if (!library.load()) return;
    auto silence =
        reinterpret_cast<int (*)(ErrorHandler)>(library.resolve("snd_lib_error_set_handler"));
    open_ = reinterpret_cast<decltype(open_)>(library.resolve("snd_pcm_open"));
    set_params_ = reinterpret_cast<decltype(set_params_)>(library.resolve("snd_pcm_set_params"));
    writei_ = reinterpret_cast<decltype(writei_)>(library.resolve("snd_pcm_writei"));
    drain_ = reinterpret_cast<decltype(drain_)>(library.resolve("snd_pcm_drain"));
    close_ = reinterpret_cast<decltype(close_)>(library.resolve("snd_pcm_close"));
    if (!silence || !open_ || !set_params_ || !writei_ || !drain_ || !close_) {
      open_ = nullptr;
      return;
    }
    silence(&Quiet);
  }

  static std::vector<short> Sine(int hz, int ms) {
    std::vector<short> samples(static_cast<size_t>(kRate) * ms / 1000);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<short>(8000 * std::sin(2 * std::numbers::pi * hz * i / kRate));
    }
    return samples;
  }

  int (*open_)(void**, const char*, int, int) = nullptr;
  int (*set_params_)(void*, int, int, unsigned, unsigned, int, unsigned) = nullptr;
  long (*writei_)(void*, const void*, unsigned long) = nullptr;
  int (*drain_)(void*) = nullptr;
  int (*close_)(void*) = nullptr;
};
#endif

}  // namespace

void PlayTone(int hz, int ms) {
  if (hz <= 0 || ms <= 0) return;
  QThreadPool::globalInstance()->start([hz, ms] {
#ifdef Q_OS_WIN
    ::Beep(static_cast<DWORD>(hz), static_cast<DWORD>(ms));
#else
    if (!Alsa::Get().Play(hz, ms)) {
      QMetaObject::invokeMethod(
          qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
#endif
  });
}

}  // namespace rt
