#pragma once
// Keyboard, speaker, timer, text console and memory pool of the emulated PC.
#include <cstdint>
#include <source_location>
#include <string>

// One character of the keyboard; an extended key gives 0, then its scan code on the next read.
unsigned char ReadKeyChar();
bool KeyWaiting();
void PlaceTextCursor(int column, int row);
void WriteConsoleLine(const std::string& text);
void ReadConsoleLine();
[[noreturn]] void EndProgram(int code);

void ToneOn(int hertz);
void ToneOff();
void WaitMilliseconds(int ms);

// The memory pool. An empty result (nullptr) means no free block is that large.
void* TakeBlock(std::uint16_t size);
// A block that is not a taken part of the pool is run-time error 204, reported at the caller.
void GiveBackBlock(void* block, std::uint16_t size,
                   std::source_location where = std::source_location::current());
std::int32_t LargestFreeBlock();
std::int32_t TotalFreeMemory();
