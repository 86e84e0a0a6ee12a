// Real processes for the multi-process engine tests: children forked with a
// watchdog, bounded waits, line pipes, and agents that run table commands
// sent to them, so that a test drives several copies of the engine one step
// at a time. Also the appointment table of the program, built in a folder.
//
// A child must open its own work areas: descriptors inherited from the
// parent share its open file descriptions, and with them its locks.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/table/work_area.h"

namespace table_test {

// Every child dies by SIGALRM after this long, and every wait for one ends.
inline constexpr int kChildSeconds = 60;

// The appointment table: Appt.dbf with its memo file and the indexes
// Apptuser.ntx and Apptdate.ntx, orders 1 and 2 once attached.
inline constexpr char kUserKey[] = "APPT->USERID + DTOS(APPT->DATE) + APPT->TIME";
inline constexpr char kDateKey[] = "DTOS(APPT->DATE) + APPT->USERID + APPT->TIME";
inline constexpr char kFreeSlot[] = "        ";  // the blank prefix of a free slot's key
void CreateAppointments(const std::string& dir);
table::Status OpenAppointments(const std::string& dir, table::OpenMode mode,
                               std::unique_ptr<table::WorkArea>* area);
// Writes every field of the current, locked record; "" for a blank field,
// which gives the memo one blank as the program's blank record does.
table::Status PutAppointment(table::WorkArea& area, const std::vector<std::string>& values);

// Runs `body` in a forked child whose exit status is body's result. The
// child ends with _exit, so the parent's objects are never destroyed twice.
template <class Body>
pid_t Spawn(Body body);
pid_t SpawnProcess(int (*trampoline)(void*), void* body);

template <class Body>
pid_t Spawn(Body body) {
  return SpawnProcess([](void* b) { return (*static_cast<Body*>(b))(); }, &body);
}

// The child's exit status, or -1 when it was killed (by SIGALRM after
// kChildSeconds, or by the caller) or did not end within `seconds`, after
// which it is killed.
int WaitChild(pid_t pid, int seconds = kChildSeconds);
void KillChild(pid_t pid);  // SIGKILL, then reaps it

// A pipe carrying lines; each line is one write, so lines of several
// writers never interleave.
class LinePipe {
 public:
  LinePipe();
  ~LinePipe();
  LinePipe(const LinePipe&) = delete;
  LinePipe& operator=(const LinePipe&) = delete;

  void Send(std::string_view line);
  // The next line, waiting at most `seconds`; false at the end of the pipe
  // or on timeout.
  bool Receive(std::string* line, int seconds = kChildSeconds);
  void CloseReadEnd();
  void CloseWriteEnd();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::string buffered_;
};

// A child process holding one work area on the appointment table, which
// runs one command at a time and answers each with one line:
//   open shared|exclusive   open (with both indexes when shared)
//   close                   close the work area
//   rlock N | flock | unlock | append
//   count                   the record count
//   seek ORDER KEY          the record number found, or "eof"
//   get N FIELD             record N's field (memo text for COMMENTS)
//   add|U|D|T|E|B|M         free-slot add of that appointment: its recno
//   edit|N|U|D|T|E|B|M      record N rewritten under its lock: "ok"
//   hold append|memo|index  takes that protocol lock raw and keeps it
// Failures answer "refused: " and the status.
class Agent {
 public:
  explicit Agent(std::string dir);
  ~Agent();  // kills the child if it still runs

  // Sends a command and returns the answer ("timeout" when none comes).
  std::string Do(const std::string& command);
  void Kill();  // SIGKILL, as a crash would end it

 private:
  pid_t pid_ = -1;
  LinePipe to_child_;
  LinePipe from_child_;
};

// Splits `text` at every `separator`.
std::vector<std::string> Split(std::string_view text, char separator);

}  // namespace table_test
