#pragma once
// Names for screen readers of the main window's controls that show no text
// of their own or only a symbol: each image path field after its entry
// ("Linux Kernel: path"), each "..." button ("Browse for Linux Kernel"), the
// command-line fields, the HDMI resolution, the user bin's RAM address, the
// log, the progress bar and the home page.

class TConfigView;
class TMainWidget;

void nameWindowControls(TMainWidget *window);
void nameViewControls(TConfigView *view);
