#pragma once
// The lobby's failure banner and the name panel's warning share one show: the banner
// appears, text and background fade out over 2 s, the background goes away 2 s later and
// both fade back to opaque for the next time.
#include "platform/engine/math.h"
#include "platform/engine/routine.h"

namespace trelvona {

class Image;
class Text;

// `fadeBackgroundTo` is the background's colour at the end of the fade out.
Routine FadeBanner(Text* text, Image* background, Color fadeBackgroundTo);

}  // namespace trelvona
