#pragma once
// The CPU families a board may report, numbered as the rows of the CPU table
// (boardreply.cpp) from 1; 0 while no board, or no known CPU, is held. The
// numbers are what the link reports as its CPU type.

enum CpuType {
    NoCpuType = 0,
    Cpu210 = 1,
    Cpu6410 = 2,
    Cpu2440 = 3,
    Cpu2451 = 4,
    Cpu2416 = 5,
    Cpu4412 = 6,
    Cpu5250 = 7,
    Cpu3358 = 8,
};
