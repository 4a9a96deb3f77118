#pragma once
// The speed a pseudo-terminal holds as a number, also for speeds with no
// B constant, which the termios interface only reports as "other".

// The output speed in bits per second, or -1 where it cannot be read.
int ptyLineSpeed(int descriptor);
