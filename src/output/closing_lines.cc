#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "build/version.h"

namespace orvanta {

Str255 FormatTimeLine(const RunStamp& stamp) {
  // The time the run began, month before day, the year as the clock gave it.
  return Str255("Statistics updated at ") + ZeroPadded(stamp.Hour, 2).view() + ":" +
         ZeroPadded(stamp.Minute, 2).view() + ":" + ZeroPadded(stamp.Second, 2).view() + " on " +
         ZeroPadded(stamp.Month, 2).view() + "-" + ZeroPadded(stamp.Day, 2).view() + "-" +
         Decimal(stamp.Year).view() + ".";
}

void WriteClosingLines(const RunStamp& stamp, DisplayWriter& out) {
  out.EmitLine(out.PickColor(), Str255("All statistics by ") + kProgramVersion + " " + kMakerNotice + ".");
  out.EmitLine(out.PickColor(), FormatTimeLine(stamp));
}

}  // namespace orvanta
