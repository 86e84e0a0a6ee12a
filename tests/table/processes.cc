/*
 * Builds and opens the appointment table, forks children under a watchdog alarm, waits for them
 * with deadlines, and carries newline-framed lines over pipes. An Agent forks a child that keeps
 * an AgentState with its own work area and answers each line from to_child_ with one line on
 * from_child_. Each side closes the pipe ends it does not use right after the fork. Commands are
 * '|'-separated words, and the first word selects the action in AgentState::Run. Every wait here
 * is bounded by a deadline on the steady clock.
 */
#include "tests/table/processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "runtime/table/file.h"

namespace table_test {

using table::OpenMode;
using table::Status;
using table::WorkArea;

namespace {

using Clock = std::chrono::steady_clock;

// Clamps at zero, so a deadline that has passed makes poll return at once instead of receiving a
// negative timeout, which poll takes as waiting forever.
int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

// Each step runs only if the one before it succeeded; the table is reopened exclusive to build
// both indexes, and a failure is only printed, so it surfaces when a later open fails.
void CreateAppointments(const std::string& dir) {
  std::vector<table::FieldDef> fields = {{"USERID", 'C', 8, 0, 0}, {"DATE", 'D', 8, 0, 0},
                                         {"TIME", 'C', 5, 0, 0},   {"ENDTIME", 'C', 5, 0, 0},
                                         {"BRIEF", 'C', 50, 0, 0}, {"COMMENTS", 'M', 10, 0, 0}};
  Status s = table::CreateTable(dir + "/Appt.dbf", fields);
  std::unique_ptr<WorkArea> area;
  if (s.ok()) s = WorkArea::Open(dir + "/Appt", "APPT", OpenMode::kExclusive, &area);
  if (s.ok()) s = area->CreateIndex(dir + "/Apptuser", kUserKey);
  if (s.ok()) s = area->CreateIndex(dir + "/Apptdate", kDateKey);
  if (!s.ok()) std::fprintf(stderr, "cannot create the appointments: %s\n", s.ToString().c_str());
}

// Apptuser is attached first and Apptdate second, which makes them orders 1 and 2; if an attach
// fails, *area still holds the opened work area.
Status OpenAppointments(const std::string& dir, OpenMode mode, std::unique_ptr<WorkArea>* area) {
  Status s = WorkArea::Open(dir + "/Appt", "APPT", mode, area);
  if (s.ok()) s = (*area)->AttachIndex(dir + "/Apptuser");
  if (s.ok()) s = (*area)->AttachIndex(dir + "/Apptdate");
  return s;
}

Status PutAppointment(WorkArea& area, const std::vector<std::string>& values) {
  static const char* const kFields[] = {"USERID", "DATE", "TIME", "ENDTIME", "BRIEF", "COMMENTS"};
  Status s;
  // Values past the sixth are ignored, fewer values leave the remaining fields untouched, and the
  // loop stops at the first failing put.
  for (size_t i = 0; s.ok() && i < values.size() && i < 6; ++i) {
    bool blank_memo = i == 5 && values[i].empty();
    s = area.PutText(kFields[i], blank_memo ? " " : values[i]);
  }
  return s;
}

pid_t SpawnProcess(int (*trampoline)(void*), void* body) {
  // Flushes every stdio stream before the fork so that output buffered in the parent is not
  // written a second time by the child.
  std::fflush(nullptr);
  // A failed fork returns -1 to the caller; the child never returns from here.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(kChildSeconds);
    ::_exit(trampoline(body));
  }
  return pid;
}

int WaitChild(pid_t pid, int seconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal, such as SIGALRM from its watchdog or SIGKILL, reports -1.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // With WNOHANG a result of 0 means the child still runs; EINTR retries, and other errors, such
    // as an unknown pid, give -1.
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() > deadline) {
      KillChild(pid);
      return -1;
    }
    ::usleep(1000);
  }
}

void KillChild(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  // Blocks until the killed child is reaped so that it leaves no zombie, retrying only on EINTR.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

LinePipe::LinePipe() {
  ::signal(SIGPIPE, SIG_IGN);  // a dead reader must not take the writer with it
  int fds[2];
  // If pipe fails, both descriptors stay -1: writes fail at once, and poll ignores a negative
  // descriptor, so Receive waits out its timeout and returns false.
  if (::pipe(fds) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
}

LinePipe::~LinePipe() {
  CloseReadEnd();
  CloseWriteEnd();
}

void LinePipe::Send(std::string_view line) {
  // The newline is appended to a copy so that the whole line goes out together; after a short
  // write the loop resumes where it stopped.
  std::string text(line);
  text += '\n';
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(write_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Gives up silently on an error or a zero-length write; because SIGPIPE is ignored, a closed
    // reader shows up here as EPIPE.
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool LinePipe::Receive(std::string* line, int seconds) {
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // Lines already buffered are handed out before the pipe is read again, so several lines that
    // arrive in one read come back one per call.
    size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      line->assign(buffered_, 0, end);
      buffered_.erase(0, end + 1);
      return true;
    }
    pollfd p{read_fd_, POLLIN, 0};
    // The deadline covers the whole call, not each poll, so repeated partial reads cannot stretch
    // the wait.
    int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(read_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means every write end is closed, for example because the other process died; a
    // partial line still in buffered_ is never returned.
    if (n <= 0) return false;
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

void LinePipe::CloseReadEnd() {
  if (read_fd_ >= 0) ::close(read_fd_);
  read_fd_ = -1;
}

void LinePipe::CloseWriteEnd() {
  if (write_fd_ >= 0) ::close(write_fd_);
  write_fd_ = -1;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  // There is always at least one part: "" gives {""}, "a|" gives {"a", ""}, and "seek|1|U1" gives
  // {"seek", "1", "U1"}. When end is npos, end - start is huge and substr takes the rest.
  for (size_t start = 0;;) {
    size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// --- Agents ----------------------------------------------------------------

namespace {

// The state of an agent's child and the commands it runs.
class AgentState {
 public:
  explicit AgentState(std::string dir) : dir_(std::move(dir)) {}

  std::string Run(const std::vector<std::string>& w) {
    // w is never empty because Split returns at least one word; open, close and hold work without
    // an open area, and every other command is refused until open succeeds.
    const std::string& verb = w[0];
    if (verb == "open") return Answer(OpenAppointments(dir_, Mode(w), &area_));
    if (verb == "close") {
      area_.reset();
      return "ok";
    }
    if (verb == "hold") return Hold(w.size() > 1 ? w[1] : "");
    if (!area_) return "refused: not open";
    if (verb == "rlock") return area_->RLock(Number(w, 1)) ? "ok" : Refused();
    if (verb == "flock") return area_->FLock() ? "ok" : Refused();
    if (verb == "unlock") {
      area_->Unlock();
      return "ok";
    }
    if (verb == "append") return Answer(area_->Append());
    if (verb == "count") return std::to_string(area_->RecCount());
    if (verb == "seek") return Seek(w);
    if (verb == "get") return Get(w);
    if (verb == "add") return Add(w);
    if (verb == "edit") return Edit(w);
    return "refused: unknown command " + verb;
  }

 private:
  static OpenMode Mode(const std::vector<std::string>& w) {
    return w.size() > 1 && w[1] == "exclusive" ? OpenMode::kExclusive : OpenMode::kShared;
  }
  // A missing word gives 0, and so does a non-numeric one, through strtoul.
  static uint32_t Number(const std::vector<std::string>& w, size_t i) {
    return i < w.size() ? static_cast<uint32_t>(std::strtoul(w[i].c_str(), nullptr, 10)) : 0;
  }
  static std::string Answer(const Status& s) { return s.ok() ? "ok" : "refused: " + s.ToString(); }
  // Reports the error the area recorded for the refused lock.
  std::string Refused() const { return "refused: " + area_->last_error().ToString(); }

  std::string Seek(const std::vector<std::string>& w) {
    // For example "seek|1|U1" searches order 1 for the key "U1" and answers the record number or
    // "eof".
    Status s = area_->SetOrder(static_cast<int>(Number(w, 1)));
    if (s.ok()) s = area_->Seek(w.size() > 2 ? w[2] : "");
    if (!s.ok()) return Answer(s);
    return area_->Found() ? std::to_string(area_->RecNo()) : "eof";
  }

  std::string Get(const std::vector<std::string>& w) {
    Status s = area_->GoTo(Number(w, 1));
    // A record number past the end lands on the phantom record after the last one, which is
    // refused here rather than answered with blanks.
    if (!s.ok() || area_->Eof()) return "refused: no record";
    return area_->GetText(w.size() > 2 ? w[2] : "");
  }

  std::string Add(const std::vector<std::string>& w) {
    // Order 2 is the date index, because OpenAppointments attaches it second; the words after
    // "add" are the six field values written to the record that results.
    Status s = area_->SetOrder(2);
    if (s.ok()) s = area_->LockFreeSlotOrAppend(kFreeSlot);
    if (s.ok()) s = Write({w.begin() + 1, w.end()});
    return s.ok() ? std::to_string(area_->RecNo()) : Answer(s);
  }

  std::string Edit(const std::vector<std::string>& w) {
    Status s = area_->GoTo(Number(w, 1));
    // RLock without an argument locks the current record, record N after GoTo; a refused lock
    // answers with the area's last error.
    if (s.ok() && !area_->RLock()) return Refused();
    return Answer(s.ok() ? Write({w.begin() + 2, w.end()}) : s);
  }

  // Unlock runs whether or not the puts and the flush succeeded, so the agent never keeps a lock
  // after an add or an edit. Flushing first puts the values in the file before another process can
  // take the lock.
  Status Write(const std::vector<std::string>& values) {
    Status s = PutAppointment(*area_, values);
    if (s.ok()) s = area_->Flush();
    area_->Unlock();
    return s;
  }

  // Takes a lock of the protocol directly on the file and keeps it, as a
  // copy stopped in the middle of an append, a memo allocation or an index
  // change holds it.
  std::string Hold(const std::string& what) {
    struct Lock {
      const char* name;
      const char* file;
      uint64_t offset;
    } const locks[] = {{"append", "/Appt.dbf", table::kAppendLockOffset},
                       {"memo", "/Appt.dbt", 0},
                       {"index", "/Apptdate.ntx", table::kIndexLockOffset}};
    for (const Lock& lock : locks) {
      if (what != lock.name) continue;
      // Each hold adds a new File to held_, so its lock lasts until the agent exits or is killed;
      // a File that failed to open or lock stays in the vector as well.
      held_.emplace_back();
      Status s = held_.back().Open(dir_ + lock.file, false);
      // Takes a one-byte write lock at that protocol offset.
      if (s.ok()) s = held_.back().LockWait(lock.offset, 1, table::File::LockType::kWrite);
      return Answer(s);
    }
    return "refused: no lock " + what;
  }

  std::string dir_;
  std::unique_ptr<WorkArea> area_;
  std::vector<table::File> held_;
};

}  // namespace

Agent::Agent(std::string dir) {
  // The lambda runs only in the child and captures dir and this by reference; closing the unused
  // ends there lets the parent's close show up in the child as end of pipe.
  pid_ = Spawn([&] {
    to_child_.CloseWriteEnd();
    from_child_.CloseReadEnd();
    AgentState state(dir);
    std::string command;
    while (to_child_.Receive(&command)) from_child_.Send(state.Run(Split(command, '|')));
    return 0;
  });
  // After this, a dead child shows up in Do as end of pipe rather than as a full wait for the
  // timeout.
  to_child_.CloseReadEnd();
  from_child_.CloseWriteEnd();
}

Agent::~Agent() { Kill(); }

std::string Agent::Do(const std::string& command) {
  to_child_.Send(command);
  std::string answer;
  return from_child_.Receive(&answer) ? answer : "timeout";
}

void Agent::Kill() {
  // Kill leaves pid_ at -1, so a second Kill or the destructor does nothing; a failed fork also
  // leaves it at -1.
  if (pid_ > 0) KillChild(pid_);
  pid_ = -1;
}

}  // namespace table_test
