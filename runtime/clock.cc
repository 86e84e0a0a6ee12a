/*
 * Gives the program one source of "now" that can be replaced. Get returns the installed clock, or
 * a real one reading the system time when none is installed. A FixedClock installs itself when
 * built.
 */
#include "runtime/clock.h"

#include <atomic>

namespace rt {
namespace {

class RealClock : public Clock {
 public:
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

const RealClock& TheRealClock() {
  static const RealClock clock;
  return clock;
}

std::atomic<const Clock*> installed{nullptr};

}  // namespace

const Clock& Clock::Get() {
  const Clock* clock = installed.load(std::memory_order_acquire);
  return clock ? *clock : TheRealClock();
}

void Clock::Install(const Clock* clock) { installed.store(clock, std::memory_order_release); }

FixedClock::FixedClock(QDateTime now) : now_(std::move(now)) { Install(this); }

FixedClock::~FixedClock() {
  // If a later clock has replaced this one, the later clock stays installed.
  if (&Get() == this) Install(nullptr);
}

}  // namespace rt
