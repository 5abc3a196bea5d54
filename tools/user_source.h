#ifndef ORVANTA_TOOLS_USER_SOURCE_H_
#define ORVANTA_TOOLS_USER_SOURCE_H_

#include <string>
#include <string_view>
#include <vector>

#include "input/user_record.h"

namespace orvanta {

/// The 315 bytes of one user file record holding `user`: the name's length
/// byte and characters from offset 0, the counts at their offsets, zeros
/// elsewhere. A name longer than 115 characters runs into the counts,
/// which are written over it, as in the host BBS's own files.
std::string EncodeUserRecord(const UserRecord& user);

/// Parses the readable form of a user file: one user a line,
///   name | calls | messages | upload files | download files | upload kilos | download kilos
/// numbers in decimal or 0x hex (stored as their low 16 or 32 bits), blank
/// lines and lines starting with "#" ignored. Blanks around each field are
/// dropped. Returns false with `*error` naming the line on a bad line.
bool ParseUserSource(std::string_view text, std::vector<UserRecord>* users, std::string* error);

}  // namespace orvanta

#endif  // ORVANTA_TOOLS_USER_SOURCE_H_
