// The clock the program reads "now" from. Tests install a fixed clock; no
// test waits on the real one.
//
// Thread safety: Install before use; Now() may be called from any thread.
#pragma once

#include <QDateTime>

namespace rt {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime Now() const = 0;

  static const Clock& Get();
  static void Install(const Clock* clock);  // not owned; nullptr: the real clock
};

inline QDate Today() { return Clock::Get().Now().date(); }
inline QTime TimeNow() { return Clock::Get().Now().time(); }

// A clock standing at a set moment until moved; installs itself.
class FixedClock : public Clock {
 public:
  explicit FixedClock(QDateTime now);
  ~FixedClock() override;
  QDateTime Now() const override { return now_; }
  void Set(QDateTime now) { now_ = std::move(now); }

 private:
  QDateTime now_;
};

}  // namespace rt
