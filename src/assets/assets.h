// The game's eight images and eleven sounds, embedded in the executable.
#pragma once

// Registers the nine embedded image files, in the game's order, under their names.
// Called first by the main program.
void register_embedded_images();

// Registers the eleven embedded sound files under their names ("shot1.wav" to "shot3.wav",
// "bounce1.wav" to "bounce3.wav", "explosion1.wav" to "explosion3.wav", "game_over.wav",
// "engine.wav"). Called by the main program after the images.
void register_embedded_sounds();
