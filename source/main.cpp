// The game executable: runs the game whose data is in the working folder.

#include "VoGame.h"

int main()
{
    return gameMain();
}
