#ifndef ORVANTA_INPUT_USER_FILE_H_
#define ORVANTA_INPUT_USER_FILE_H_

// SFUSERS.DAT, the host BBS's user file: 315-byte records, no header,
// record n at byte n * 315, numbers little-endian. Only these fields are
// read; all other bytes belong to the host BBS.
//
//   offset  size  field
//        0  1+n   UserName: length byte n (0-255), then n characters; a
//                 length that runs past offset 115 takes the bytes behind
//                 it, which always stay inside the record
//      116     4  UploadFiles    signed
//      120     4  DownloadFiles  signed
//      124     4  UploadKilos    signed
//      128     4  DownloadKilos  signed
//      132     2  Calls          signed (0xFFFF is -1)
//      310     2  Messages       unsigned (0xFFFF is 65535)

namespace orvanta {

struct RunState;

/// Reads every user record that the skip list does not name into the user
/// totals and the six rankings, and closes the user file.
void ScanUsers(RunState& state);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_USER_FILE_H_
