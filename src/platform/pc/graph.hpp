#pragma once
// The graphics library as the program calls it: detection, the two-colour modes, lines,
// rectangles, bars, 8x8 text and screen images. Coordinates are screen pixels, y downwards.
#include <string>

// What graphresult reports: 0 when nothing has failed since it was last read, else why
// initgraph could not start the mode.
enum GraphicsResult : int {
    NoGraphicsError = 0,
    NoAdapterFound = -2,      // no adapter fitted, or not one this driver runs
    NoDriverForAdapter = -3,  // a driver number we have no driver for
    NoMemoryForDriver = -5,   // the pool cannot hold the driver
    NoSuchMode = -10,         // the driver has no mode of that number
    NoScreenToShow = -18,     // the host could not show a screen at all
};

// Driver numbers as detectgraph reports them.
enum GraphicsDriver : int { CGA = 1, EGA = 3, Hercules = 7, VGA = 9 };
enum FillPattern : int { SolidPattern = 1 };
// putimage's only mode: the image's pixels replace those under it.
enum PutMode : int { ReplacePixels = 0 };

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
