// Reading the game description.

#include "VoGameInfo.h"

bool VoGameInfo::load()
{
    setDefaults();
    return false;
}
