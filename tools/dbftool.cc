// dbftool: inspection and repair of dBASE tables, memo files and NTX
// indexes from the command line, over the program's own table engine.
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/table/dbf_file.h"
#include "runtime/table/field_value.h"
#include "runtime/table/file_names.h"
#include "runtime/table/memo_file.h"
#include "runtime/table/text_util.h"
#include "runtime/table/work_area.h"
#include "tools/dbftool_check.h"
#include "tools/dbftool_common.h"

namespace dbftool {
namespace {

using table::OpenMode;
using table::Status;
using table::WorkArea;

// Printed verbatim by Run for the first word --help, -h or help, before any option parsing, so it
// works even when the rest of the line is bad.
const char kHelp[] = R"(Usage: dbftool COMMAND ...

Commands:
  info TABLE                       structure, record count, header and memo facts
  dump TABLE [--index FILE] [--json]
                                   every record (deleted ones too), in index order
                                   when an index is given; --json: one object per
                                   line with recno, deleted and values
  check FOLDER|TABLE [--index FILE ...]
                                   every index against its table (order, every
                                   record once under its own key) and every memo
                                   pointer; a line per table and index. Exact
                                   while no copy of the program writes; one that
                                   writes meanwhile can show a change half made
  reindex TABLE [--index FILE ...] rebuilds the indexes from the table, which it
                                   opens for exclusive use
  seek TABLE --index FILE KEY [--soft]
                                   prints the record number found, or "not found"
  append TABLE FIELD=VALUE ... [--index FILE ...]
                                   appends a record; values as stored (dates
                                   YYYYMMDD, logicals T or F, memo text)

Without --index, check, reindex and append use every index file beside the
table whose key expression belongs to it. reindex takes the key expression
from each index's header; an index whose header cannot be read is not
rebuilt: remove it, and the program builds it anew when it next starts. Text in dumps is printable ASCII: a
backslash is written twice, any other byte outside 0x20-0x7E as \xHH.

Exit status: 0 done and sound, 1 something is wrong (or not found),
2 a file cannot be opened or the command line is wrong.
)";

// Every command-line error ends here, so bad usage always exits with kExitNoFile (2), after a hint
// pointing at --help on stderr.
int Usage(const std::string& error) {
  std::fprintf(stderr, "dbftool: %s\n(dbftool --help lists the commands)\n", error.c_str());
  return kExitNoFile;
}

// Maps a failed Status to an exit code: corruption or not-found gives kExitFault (1), and any
// other failure, such as an I/O error or a lock, gives kExitNoFile (2).
int Failed(const Status& s) {
  std::fprintf(stderr, "dbftool: %s\n", s.ToString().c_str());
  return s.IsCorruption() || s.IsNotFound() ? kExitFault : kExitNoFile;
}

// Opens the table with the given index files attached in order.
Status OpenTable(const std::string& path, OpenMode mode, const std::vector<std::string>& indexes,
                 std::unique_ptr<WorkArea>* area) {
  // The alias is taken from the resolved name, not from the word typed, so the alias and the file
  // actually opened agree.
  std::string resolved = table::ResolveFile(path, ".dbf");
  Status s = WorkArea::Open(resolved, AliasOf(resolved), mode, area);
  // Indexes are attached in the order given; after the first failure the rest are skipped and that
  // failure is returned, with the area possibly already open.
  for (const std::string& ntx : indexes) {
    if (s.ok()) s = (*area)->AttachIndex(ntx);
  }
  return s;
}

// The given index files, else those beside the table that belong to it.
std::vector<std::string> IndexesFor(const WorkArea& area, const Args& args) {
  // An explicit --index list replaces discovery entirely; only when none is given are the table's
  // neighbouring .ntx files searched.
  return args.indexes.empty() ? IndexesOf(area.table_path(), area.fields()) : args.indexes;
}

// The header stores the year as an offset from 1900 and then month and day, so the bytes {124, 3,
// 5} print as "2024-03-05". The largest year byte, 255, gives 2155, which fits the buffer.
std::string FormatDate(const unsigned char* ymd) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + ymd[0], ymd[1], ymd[2]);
  return text;
}

void PrintMemoFacts(const std::string& dbf_path) {
  // The memo file shares the table's stem, cut at the last dot: "data/appt.dbf" becomes
  // "data/appt" and is then resolved with ".dbt". With no dot at all, the whole path is the stem.
  std::string path = table::ResolveFile(dbf_path.substr(0, dbf_path.find_last_of('.')), ".dbt");
  table::File memo;
  unsigned char head[8];
  uint64_t size = 0;
  // Each step runs only if the previous one succeeded; the first failure is printed in place of
  // the facts. Info still exits 0, since this function returns nothing.
  Status s = memo.Open(path, false);
  if (s.ok()) s = memo.ReadExact(0, head, sizeof head);
  if (s.ok()) s = memo.Size(&size);
  if (!s.ok()) {
    std::printf("Memo file:     %s\n", s.ToString().c_str());
    return;
  }
  // The first four header bytes are read as the next free block and the next four as the block
  // size, both through LoadU32.
  std::printf("Memo file:     %s, %llu bytes, next free block %u, block size %u\n",
              FileName(path).c_str(), static_cast<unsigned long long>(size), table::LoadU32(head),
              table::LoadU32(head + 4));
}

// Opens the DbfFile directly rather than a WorkArea, because the version byte and the update date
// are read raw from the first eight header bytes.
int Info(const Args& args) {
  if (args.positional.size() != 1) return Usage("info takes one table");
  std::string path = table::ResolveFile(args.positional[0], ".dbf");
  table::DbfFile dbf;
  Status s = dbf.Open(path, false);
  unsigned char head[8];
  if (s.ok()) s = dbf.file().ReadExact(0, head, sizeof head);
  if (!s.ok()) return Failed(s);
  std::printf("Table:         %s\n", path.c_str());
  // Bit 0x80 of the version byte is reported as the memo flag; whether memo facts are shown
  // depends instead on the field types.
  std::printf("Version:       0x%02x (%s)\n", head[0], head[0] & 0x80 ? "with memo" : "no memo");
  std::printf("Last update:   %s\n", FormatDate(head + 1).c_str());
  std::printf("Records:       %u\n", dbf.record_count());
  std::printf("Header length: %d\n", dbf.header_size());
  std::printf("Record length: %d\n", dbf.record_size());
  if (dbf.has_memo_fields()) PrintMemoFacts(path);
  std::printf("Fields:\n  %-3s %-10s %-4s %4s %4s %6s\n", "#", "Name", "Type", "Len", "Dec",
              "Offset");
  // Fields are numbered from 1 in the listing, while the offset column is the field's byte offset
  // within the record as the engine reports it.
  for (size_t i = 0; i < dbf.fields().size(); ++i) {
    const table::FieldDef& f = dbf.fields()[i];
    std::printf("  %-3zu %-10s %-4c %4d %4d %6d\n", i + 1, f.name.c_str(), f.type, f.len, f.dec,
                f.offset);
  }
  return kExitOk;
}

// Builds one output line per record. In plain form, record 12, not deleted, with values A and B
// prints as "     12  A|B": seven columns for the number, then '*' or a space, then the values
// joined by '|'.
void PrintRecord(WorkArea& area, bool json) {
  std::string line;
  if (json) {
    line = "{\"recno\":" + std::to_string(area.RecNo()) +
           ",\"deleted\":" + (area.Deleted() ? "true" : "false") + ",\"values\":{";
  } else {
    char head[24];
    std::snprintf(head, sizeof head, "%7u%c", area.RecNo(), area.Deleted() ? '*' : ' ');
    line = head;
  }
  for (size_t i = 0; i < area.fields().size(); ++i) {
    // Values pass through Escape before JsonString, so a JSON value holds the escaped form: one
    // raw backslash becomes two in the decoded string. GetText failures surface through
    // last_error, which Dump checks.
    std::string value = Escape(area.GetText(static_cast<int>(i)));
    if (json) {
      line += (i ? "," : "") + JsonString(area.fields()[i].name) + ":" + JsonString(value);
    } else {
      line += (i ? "|" : " ") + value;
    }
  }
  // The closing "}}" ends both the values object and the record object opened above.
  std::printf("%s%s\n", line.c_str(), json ? "}}" : "");
}

// Only one index is accepted because it alone decides the walk order; without one the work area's
// own order is used.
int Dump(const Args& args) {
  if (args.positional.size() != 1 || args.indexes.size() > 1) {
    return Usage("dump takes one table and at most one --index");
  }
  std::unique_ptr<WorkArea> area;
  Status s = OpenTable(args.positional[0], OpenMode::kShared, args.indexes, &area);
  // If opening failed, s stays failed, the body never runs and Failed reports the open error;
  // otherwise GoTop then Skip(1) walk the records until Eof.
  for (s = s.ok() ? area->GoTop() : s; s.ok() && !area->Eof(); s = area->Skip(1)) {
    PrintRecord(*area, args.json);
    // A field read error ends the dump after the line already printed for that record.
    if (!area->last_error().ok()) return Failed(area->last_error());
  }
  return s.ok() ? kExitOk : Failed(s);
}

// The table is opened exclusively and with no index attached, so each index is rebuilt from the
// table alone. A failure on one index is reported and the loop goes on, leaving the exit code at
// 1.
int Reindex(const Args& args) {
  if (args.positional.size() != 1) return Usage("reindex takes one table");
  std::unique_ptr<WorkArea> area;
  Status s = OpenTable(args.positional[0], OpenMode::kExclusive, {}, &area);
  if (!s.ok()) return Failed(s);
  int code = kExitOk;
  // With discovery, IndexesOf drops files whose header cannot be read, so they are not listed here
  // at all. Only an explicit --index naming such a file produces a "not rebuilt" line.
  for (const std::string& ntx : IndexesFor(*area, args)) {
    std::string expression;
    s = ReadKeyExpression(table::ResolveFile(ntx, ".ntx"), &expression);
    if (s.ok()) s = area->CreateIndex(ntx, expression);
    if (s.ok()) {
      // The count shown is the table's record count, not a count of keys written.
      std::printf("%s (%s): rebuilt, %u records\n", FileName(ntx).c_str(), expression.c_str(),
                  area->RecCount());
    } else {
      std::printf("%s: not rebuilt: %s\n", FileName(ntx).c_str(), s.ToString().c_str());
      code = kExitFault;
    }
  }
  return code;
}

// The first positional word is the table and the second is the key; --soft is passed on unchanged
// to WorkArea::Seek.
int Seek(const Args& args) {
  if (args.positional.size() != 2 || args.indexes.size() != 1) {
    return Usage("seek takes a table, one --index and a key");
  }
  std::unique_ptr<WorkArea> area;
  Status s = OpenTable(args.positional[0], OpenMode::kShared, args.indexes, &area);
  if (s.ok()) s = area->Seek(args.positional[1], args.soft);
  if (!s.ok()) return Failed(s);
  // Not found is judged by Eof after the seek and exits with kExitFault (1), as the help text
  // states.
  if (area->Eof()) {
    std::printf("not found\n");
    return kExitFault;
  }
  std::printf("%u\n", area->RecNo());
  return kExitOk;
}

// One parsed FIELD=VALUE: the field's position in area.fields() and the value text exactly as
// typed after the first '='.
struct Assignment {
  int field;
  std::string value;
};

// Parses FIELD=VALUE words and checks every value before anything is
// written, so that a bad one leaves the table untouched.
Status ParseAssignments(const WorkArea& area, const std::vector<std::string>& words,
                        std::vector<Assignment>* out) {
  // The loop starts at 1 because words[0] is the table name.
  for (size_t i = 1; i < words.size(); ++i) {
    size_t eq = words[i].find('=');
    // A word without '=' and an unknown field name both give -1 and so the same error. Only the
    // first '=' splits the word, so "NOTE=a=b" stores "a=b".
    int field = eq == std::string::npos ? -1 : area.FieldIndex(words[i].substr(0, eq));
    if (field < 0) return Status::InvalidArgument(words[i], "not FIELD=VALUE of this table");
    const table::FieldDef& f = area.fields()[field];
    std::string value = words[i].substr(eq + 1);
    char stored[256];
    // Non-memo values are encoded into a scratch buffer only to validate them; the encoded bytes
    // are thrown away, and PutText is given the text later.
    Status s = f.type == 'M' ? Status::OK() : table::EncodeText(f, value, stored);
    // Memo text is checked here only for the byte 0x1A, which is refused.
    if (f.type == 'M' && value.find('\x1a') != std::string::npos) {
      s = Status::InvalidArgument(f.name, "memo text holds the byte 0x1A");
    }
    if (!s.ok()) return s;
    // A field named twice yields two assignments, applied later in the order given.
    out->push_back({field, std::move(value)});
  }
  return Status::OK();
}

// All values are parsed and checked before Append creates a record, so a bad value leaves the
// table unchanged.
int Append(const Args& args) {
  if (args.positional.empty()) return Usage("append takes a table and FIELD=VALUE words");
  std::unique_ptr<WorkArea> area;
  Status s = OpenTable(args.positional[0], OpenMode::kShared, {}, &area);
  // Indexes are attached after opening, whether given or discovered, so the new record's keys go
  // into each of them; if opening failed, the list is empty.
  for (const std::string& ntx : s.ok() ? IndexesFor(*area, args) : std::vector<std::string>()) {
    if (s.ok()) s = area->AttachIndex(ntx);
  }
  std::vector<Assignment> assignments;
  if (s.ok()) s = ParseAssignments(*area, args.positional, &assignments);
  // Bad FIELD=VALUE words count as usage errors (exit 2); other failures go through Failed.
  if (!s.ok()) return s.code() == Status::Code::kInvalidArgument ? Usage(s.ToString()) : Failed(s);
  // Append, each PutText and Commit run in turn, each only while everything before it succeeded.
  s = area->Append();
  for (const Assignment& a : assignments) {
    if (s.ok()) s = area->PutText(a.field, a.value);
  }
  if (s.ok()) s = area->Commit();
  // Unlock runs on both success and failure once the record has been attempted, before the result
  // is judged.
  area->Unlock();
  if (!s.ok()) return Failed(s);
  // On success the new record's number is the only output.
  std::printf("%u\n", area->RecNo());
  return kExitOk;
}

// Whether the word names a folder or a table is decided inside Check.
int CheckCommand(const Args& args) {
  if (args.positional.size() != 1) return Usage("check takes one folder or table");
  return Check(args.positional[0], args.indexes);
}

// Options are parsed before the command is looked up, so a bad option is reported even when the
// command name is unknown.
int Run(const std::vector<std::string>& words) {
  if (words.empty()) return Usage("no command");
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  const std::vector<std::pair<const char*, std::function<int(const Args&)>>> commands = {
      {"info", Info},       {"dump", Dump}, {"check", CheckCommand},
      {"reindex", Reindex}, {"seek", Seek}, {"append", Append},
  };
  Args args;
  std::string error;
  // The command name itself is left out of the words given to ParseArgs.
  if (!ParseArgs({words.begin() + 1, words.end()}, &args, &error)) return Usage(error);
  for (const auto& [name, command] : commands) {
    if (words[0] == name) return command(args);
  }
  return Usage("unknown command " + words[0]);
}

}  // namespace
}  // namespace dbftool

// argv[0] is dropped, so words[0] in Run is the command name.
int main(int argc, char** argv) {
  return dbftool::Run(std::vector<std::string>(argv + 1, argv + argc));
}
