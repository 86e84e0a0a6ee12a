/*
 * Saves bound program variables as one JSON object keyed by binding name and restores them from
 * it. Bind records name and pointer pairs in order. Restore parses the file and, for each binding
 * whose name it holds, assigns through the Assign visitor only when the JSON type matches. Save
 * builds the object with ToJson and writes it through QSaveFile, whose commit replaces the target
 * in one step.
 */
#include "runtime/saved_variables.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace rt {
namespace {

// A settings file is a few hundred bytes; anything this large is not one.
constexpr qint64 kMaxFileSize = 1 << 20;

// JSON numbers are doubles, so only whole values in int range count: 3.0 passes, 3.5 and 3e10 do
// not.
bool IsInteger(const QJsonValue& value) {
  if (!value.isDouble()) return false;
  const double d = value.toDouble();
  return std::trunc(d) == d && d >= std::numeric_limits<int>::min() &&
         d <= std::numeric_limits<int>::max();
}

// Assigns `value` to the variable when the types agree.
struct Assign {
  const QJsonValue& value;
  bool operator()(QString* text) const {
    if (!value.isString()) return false;
    *text = value.toString();
    return true;
  }
  bool operator()(int* integer) const {
    if (!IsInteger(value)) return false;
    *integer = static_cast<int>(value.toDouble());
    return true;
  }
  bool operator()(bool* logical) const {
    if (!value.isBool()) return false;
    *logical = value.toBool();
    return true;
  }
};

struct ToJson {
  QJsonValue operator()(QString* text) const { return *text; }
  QJsonValue operator()(int* integer) const { return *integer; }
  QJsonValue operator()(bool* logical) const { return *logical; }
};

bool ReadObject(const QString& path, QJsonObject* out) {
  QFile file(path);
  // The size is checked before opening; a missing file reports 0 and then fails to open.
  if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) return false;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  *out = doc.object();
  return true;
}

}  // namespace

void SavedVariables::Bind(const QString& name, QString* text) {
  bindings_.emplace_back(name, text);
}
void SavedVariables::Bind(const QString& name, int* integer) {
  bindings_.emplace_back(name, integer);
}
void SavedVariables::Bind(const QString& name, bool* logical) {
  bindings_.emplace_back(name, logical);
}

SavedVariables::RestoreResult SavedVariables::Restore(const QString& path) const {
  RestoreResult result;
  QJsonObject stored;
  if (!ReadObject(path, &stored)) return result;
  result.read = true;
  // Names in the file with no binding are ignored. A name bound twice sets both variables from the
  // same value.
  for (const auto& [name, target] : bindings_) {
    const auto it = stored.constFind(name);
    if (it == stored.constEnd()) continue;
    if (!std::visit(Assign{*it}, target)) result.wrong_type << name;
  }
  return result;
}

bool SavedVariables::Save(const QString& path, QString* error) const {
  QJsonObject object;
  // insert replaces, so for a name bound twice the later binding's value is written.
  for (const auto& [name, target] : bindings_) object.insert(name, std::visit(ToJson{}, target));
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  // The target is replaced only when commit succeeds; a failed open or write leaves the old file
  // as it was.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace rt
