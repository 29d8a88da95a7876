#pragma once
// The Song Init Settings dialog: the song's initial speed and tempo and the panning levels of
// every channel, edited in a working copy and taken over on "~O~k".

// rcAccept when the song was changed, rcCancel otherwise.
int songInitSettingsDialog();
