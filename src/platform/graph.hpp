#pragma once
// The graphics library as the program calls it: detection, the two-colour modes, lines,
// rectangles, bars, 8x8 text and screen images. Coordinates are screen pixels, y downwards.
#include <string>

enum GraphicsResult : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10,
    grNoDisplay = -18,  // the host could not show a screen at all
};

enum GraphicsDriver : int { CGA = 1, EGA = 3, HercMono = 7, VGA = 9 };
enum FillPattern : int { SolidFill = 1 };
enum PutMode : int { CopyPut = 0 };

void detectgraph(int& driver, int& mode);
void initgraph(int& driver, int& mode, const std::string& driver_directory);
int graphresult();
std::string grapherrormsg(int code);
int getmaxx();
int getmaxy();
void setcolor(int color);
int getcolor();
void setfillstyle(int pattern, int color);
void rectangle(int x1, int y1, int x2, int y2);
void bar3d(int x1, int y1, int x2, int y2, int depth, bool top);
void moveto(int x, int y);
void lineto(int x, int y);
int getx();
int gety();
void outtextxy(int x, int y, const std::string& text);
void outtext(const std::string& text);
unsigned textwidth(const std::string& text);
unsigned imagesize(int x1, int y1, int x2, int y2);
void getimage(int x1, int y1, int x2, int y2, void* block);
void putimage(int x, int y, const void* block, int mode);
void restorecrtmode();
