// The game's eight images, embedded in the executable.
#pragma once

// Registers the nine embedded image files, in the game's order, under their names.
// Called first by the main program.
void register_embedded_images();
