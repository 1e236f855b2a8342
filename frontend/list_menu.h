#pragma once
// The one vertical menu widget: a static table of rows (plain choices, on/off options,
// steppers, sliders, key-binding rows in two columns and buttons at the bottom) that the
// menus draw, navigate and place the selection of each frame. What a chosen row does is the
// caller's business: it sees the accept and back buttons in the pad words and reads the
// selected index. The selection lives in the table's end row.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

enum MenuItemType : int32_t {
    kMenuChoice = 0,
    kMenuIntStepper = 1,   // left -1, right +1
    kMenuRealStepper = 2,  // left -0.1, right +0.1
    kMenuOnOff = 3,        // text ":" "on"/"off"
    kMenuSlider = 4,       // 0.0 to 1.0
    kMenuDisabled = 5,
    kMenuRedChoice = 6,
    kMenuBlueChoice = 7,
    kMenuTwoColumn = 8,
    kMenuBottomLeft = 9,
    kMenuBottomRight = 10,
    kMenuTwoColumnDisabled = 11,
    kMenuKeyWithMouse = 12, // two-column key row, " + Left Mouse" appended
};

struct MenuItem {
    const char* key;  // a text key when it holds "menu_" or "c_", else shown as it stands
    int32_t type;     // MenuItemType; the end row (key null) holds the selected index here
    void* value;      // int32 for types 1 and 3, float for 2 and 4; null otherwise
};

// Fills a table with the rows, then its end row (key null, selection 0): the table holds at
// least one row more than the rows given.
template <size_t N>
void fillMenuRows(MenuItem (&out)[N], std::initializer_list<MenuItem> rows) {
    size_t i = 0;
    for (const MenuItem& row : rows) out[i++] = row;
    out[i] = MenuItem{nullptr, 0, nullptr};
}

// Key-binding rows show the key of action i for row i when set, else of action 20 + i.
extern int32_t keyListShowsActions;

inline constexpr int32_t kMenuRowSpacing = 37;

// Queues the menu (bucket 7) and registers one screen hot zone per row, one menu zone per
// slider bar. Colours are packed RGBA with 0x80 full intensity.
void drawListMenu(int32_t centreY, MenuItem* rows, uint32_t colour, uint32_t selectedColour,
                  const uint8_t* font, const uint8_t* rowTexture);
// Moves the selection and changes values from pad `pad` (-1: all four), the keys and the
// mouse; after drawListMenu of the same frame. Returns the selected index.
int32_t navigateListMenu(MenuItem* rows, int32_t pad, bool silent);
// Stores the selection, brought into 0..rows-1.
void setListMenuSelection(MenuItem* rows, int32_t index);

// Inspection and the callers' helpers.
int32_t listMenuRowCount(const MenuItem* rows);
int32_t listMenuSelection(const MenuItem* rows);
struct MenuRowBar {
    int32_t x, y;    // top-left corner of the row bar
    int32_t textY;   // where the row's text goes
};
MenuRowBar listMenuRowBar(const MenuItem* rows, int32_t index, int32_t centreY, int32_t barWidth,
                          int32_t barHeight);
// Red, green and blue times the flash factor, each at most 255; alpha kept.
uint32_t flashColour(uint32_t colour, float flash);
// The test seam KRUX_MENU_REPORT: whether menus and item lists print their moves (as
// milestones of the input script seam).
bool menuReportWanted();
