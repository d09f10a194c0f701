// Every public class of the zol sound-effects library.
#ifndef ZOL_HPP
#define ZOL_HPP

#include "zolConstants.h"
#include "zolVersion.h"
#include "zolEvent.h"
#include "zolFilter.h"
#include "zolDriver.hpp"
#include "zolWinMM.hpp"
#include "zolDeviceList.hpp"
#include "zolRenderDriver.hpp"
#include "zolChannel.hpp"
#include "zolSoundChannel.hpp"
#include "zolMusicChannel.hpp"
#include "zolSound.hpp"
#include "zolMusic.hpp"
#include "zolStream.hpp"
#include "zolSpeaker.hpp"
#include "zolUtility.hpp"

#endif
