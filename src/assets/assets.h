// The game's eight images and four sounds, embedded in the executable.
#pragma once

// Registers the nine embedded image files, in the game's order, under their names.
// Called first by the main program.
void register_embedded_images();

// Registers the four embedded sound files under their names ("shot.wav", "bounce.wav",
// "explosion.wav", "game_over.wav"). Called by the main program after the images.
void register_embedded_sounds();
