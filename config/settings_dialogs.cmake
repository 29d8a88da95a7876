# The sound, MIDI, video and directories dialogs, shared by the tracker (apply 1) and the setup
# program (apply 0).
list(APPEND KORVAN_SOURCES sound_dialog.cpp video_dialog.cpp)
# Playback: the sound dialog loads the driver it is given and sets the rate, format and mono
# output of the mixer (sound_dialog.cpp).
list(APPEND KORVAN_LIBS korvan_ui korvan_playback)
