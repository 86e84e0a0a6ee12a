#include "gui/schedule/publics.h"

#include "runtime/dates.h"
#include "runtime/paths.h"
#include "runtime/saved_variables.h"
#include "runtime/ui/palette.h"

namespace {

rt::SavedVariables SettingsVariables() {
  PublicVars& p = Public();
  rt::SavedVariables vars;
  vars.Bind("cUserID", &p.cUserID);
  vars.Bind("nBackground", &p.nBackground);
  vars.Bind("lIsmaster", &p.lIsmaster);
  vars.Bind("nNotifyme", &p.nNotifyme);
  vars.Bind("cDformat", &p.cDformat);
  vars.Bind("cHue", &p.cHue);
  vars.Bind("nHue", &p.nHue);
  return vars;
}

// Replaces what no window of the program could have written: a file edited
// by hand or damaged must not leave the program with a picture, colour or
// date format that does not exist.
void FixOutOfRange(PublicVars& p) {
  const PublicVars defaults;
  p.cUserID = p.cUserID.trimmed().left(8);
  if (p.nBackground < 1000 || p.nBackground > 1011) p.nBackground = defaults.nBackground;
  if (p.nNotifyme < 0 || p.nNotifyme > 120) p.nNotifyme = defaults.nNotifyme;
  if (!rt::DateFormats().contains(p.cDformat.toLower())) p.cDformat = defaults.cDformat;
  if (rt::ColourIndex(p.cHue) < 0) p.cHue = defaults.cHue;
}

}  // namespace

PublicVars& Public() {
  static PublicVars vars;
  return vars;
}

bool RestoreSettings() {
  const auto result = SettingsVariables().Restore(rt::MachineFile(kSettingsFile));
  if (!result.read) return false;
  PublicVars& p = Public();
  if (result.wrong_type.contains("cDformat")) p.cDformat = "mm/dd/yy";
  FixOutOfRange(p);
  DSET(p.cDformat);
  p.nHue = rt::ColourIndex(p.cHue);
  return true;
}

bool SaveSettingsFile(QString* error) {
  return SettingsVariables().Save(rt::MachineFile(kSettingsFile), error);
}

void DSET(const QString& cFormat) { rt::SetDateFormat(cFormat); }
