// The program's fonts: "8.Helv.normal" for text, "10.Helv.bold" for
// holidays. Helv stands for whatever sans-serif face the system offers
// under that family.
#pragma once

#include <QFont>

QFont HelvFont(int points, bool bold);
