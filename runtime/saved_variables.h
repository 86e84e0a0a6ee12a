// A saved-variables file: named program variables of the types text,
// integer and logical, written whole (never half: through a temporary file
// that replaces the old one) and restored additively. The file is JSON, so a
// value of another type than the variable's is recognised and left alone.
//
// Thread safety: one thread at a time per object; the bound variables are
// read and written on the caller's thread.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <variant>
#include <vector>

namespace rt {

class SavedVariables {
 public:
  // Binds a program variable to a name; the variable must outlive the object.
  void Bind(const QString& name, QString* text);
  void Bind(const QString& name, int* integer);
  void Bind(const QString& name, bool* logical);

  struct RestoreResult {
    bool read = false;       // false: no file, or it is unreadable or damaged; nothing changed
    QStringList wrong_type;  // names whose stored value has another type; left unchanged
  };
  // Sets every bound variable that `path` holds with the right type; the
  // others keep their values.
  RestoreResult Restore(const QString& path) const;

  // Writes every bound variable to `path` (creating its folder), replacing
  // the file whole. On failure the old file is untouched and `error` says why.
  bool Save(const QString& path, QString* error = nullptr) const;

 private:
  using Target = std::variant<QString*, int*, bool*>;
  std::vector<std::pair<QString, Target>> bindings_;
};

}  // namespace rt
