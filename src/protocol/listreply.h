#pragma once

#include "protocol/settingfields.h"

#include <QString>

// ParseListReply: fills the settings page from the information text that answers
// "QZ+LIST". Each label is searched from just after the previous label found; a missing
// label leaves its field as it was. Returns false when a number in the text cannot be
// converted (the fields written before stay); true otherwise.
bool ParseListReply(const QString &text, SettingFields &fields);
