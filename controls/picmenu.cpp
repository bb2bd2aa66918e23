#include "controls/picmenu.h"

namespace controls {

HIMAGELIST menu_image_list = nullptr;
std::vector<int> menu_image_index;
int picmenu_type = 0;
int picmenuitem_type = 0;

using ExtTextOutFn = BOOL(WINAPI*)(HDC, int, int, UINT, const RECT*, LPCSTR, UINT, const INT*);
using DrawEdgeFn = BOOL(WINAPI*)(HDC, RECT*, UINT, UINT);
using AddMaskedFn = int(WINAPI*)(HIMAGELIST, HBITMAP, COLORREF);
using AddIconFn = int(WINAPI*)(HIMAGELIST, HICON);
using DrawImageFn = BOOL(WINAPI*)(HIMAGELIST, int, HDC, int, int, UINT);
using SetImageBkColorFn = COLORREF(WINAPI*)(HIMAGELIST, COLORREF);
static ExtTextOutFn ext_text_out = nullptr;
static DrawEdgeFn draw_edge = nullptr;
static AddMaskedFn add_masked = nullptr;
static AddIconFn add_icon = nullptr;
static DrawImageFn draw_image = nullptr;
static SetImageBkColorFn set_image_bk_color = nullptr;

// The size of every picture. Within an item, from its left side: the width of
// the cell that holds the picture, where the background starts beside a
// picture, and where the text starts.
constexpr int PICTURE_SIZE = 17;
constexpr int CELL_WIDTH = 19;
constexpr int BACKGROUND_LEFT = 20;
constexpr int TEXT_LEFT = 22;
constexpr int ITEM_HEIGHT = 19;
// Room beside the measured text: the cell, its gap and the item's margins.
constexpr int EXTRA_WIDTH = 35;
// The right part ends this far before the item's right side.
constexpr int RIGHT_MARGIN = 18;

void picmenu_startup() {
    menu_image_index.clear();
    ext_text_out = tk::bindSystem<ExtTextOutFn>("gdi32.dll", "ExtTextOutA");
    draw_edge = tk::bindSystem<DrawEdgeFn>("user32.dll", "DrawEdge");
    add_masked = tk::bindSystem<AddMaskedFn>("comctl32.dll", "ImageList_AddMasked");
    add_icon = tk::bindSystem<AddIconFn>("comctl32.dll", "ImageList_AddIcon");
    draw_image = tk::bindSystem<DrawImageFn>("comctl32.dll", "ImageList_Draw");
    set_image_bk_color = tk::bindSystem<SetImageBkColorFn>("comctl32.dll", "ImageList_SetBkColor");
    menu_image_list = ImageList_Create(PICTURE_SIZE, PICTURE_SIZE, ILC_COLOR32 | ILC_MASK, 0, 1);
    // No background colour: every image is drawn through its mask.
    set_image_bk_color(menu_image_list, CLR_NONE);
    picmenu_type = new_control_type();
    register_control_type(picmenu_type, picmenu);
    picmenuitem_type = new_control_type();
    register_control_type(picmenuitem_type, picmenuitem);
}

double picmenu(const std::string& caption, tk::Id parent, tk::Pos, tk::Pos, tk::Pos, tk::Pos, long long,
               const Extended&) {
    return tk::create(tk::Class::MENU, caption, parent, 0, 0, 0, 0, 0);
}

double picmenuitem(const std::string& caption, tk::Id parent, tk::Pos x, tk::Pos y, tk::Pos cx, tk::Pos cy,
                   long long style, const Extended& picture) {
    return picmenu_add_item(tk::Class::MENUITEM, caption, parent, x, y, cx, cy, style, picture);
}

tk::Id picmenu_add_item(tk::Class control_class, const std::string& caption, tk::Id parent, tk::Pos, tk::Pos,
                        tk::Pos, tk::Pos, long long, const Extended& picture) {
    const tk::Id item = tk::create(control_class, caption, parent, 0, 0, 0, 0, 0);
    menu_image_index = pad_sequence(std::move(menu_image_index), item + 1, -1);
    const HMENU menu = tk::menuHandle(tk::findParent(item));
    // The item was appended last.
    const int position = GetMenuItemCount(menu) - 1;
    const UINT owner_drawn = static_cast<UINT>(or_flags({MF_OWNERDRAW, MF_BYPOSITION}));
    ModifyMenuA(menu, static_cast<UINT>(position), owner_drawn, static_cast<UINT_PTR>(item),
                reinterpret_cast<LPCSTR>(static_cast<INT_PTR>(item)));
    if (const auto* name = std::get_if<std::string>(&picture)) {
        // The image list answers -1 for a handle it cannot take, a failed load's
        // 0 among them, which reads as no picture.
        if (name->find(".bmp") != std::string::npos) {
            // Black pixels are transparent.
            menu_image_index[item] = add_masked(menu_image_list, tk::loadBitmapFromFile(*name), RGB(0, 0, 0));
        } else if (name->find(".ico") != std::string::npos) {
            menu_image_index[item] = add_icon(menu_image_list, tk::extractIcon(*name));
        }
    }
    const tk::Id window = tk::containingWindow(item);
    tk::registerHandler(window, tk::Event::Event, DrawMenuItem);
    DrawMenuBar(tk::getHandle(window));
    return item;
}

namespace {

// A caption's two parts: before its first tab, and after it.
struct CaptionParts {
    std::string left, right;
};

CaptionParts split_caption(const std::string& caption) {
    const std::size_t tab = caption.find('\t');
    if (tab == std::string::npos) return {caption, ""};
    return {caption.substr(0, tab), caption.substr(tab + 1)};
}

// Owner-drawn menu items beyond the table were made by other code: theirs to draw.
bool is_listed(UINT item_id) { return item_id > 0 && item_id < menu_image_index.size(); }

void measure_item(MEASUREITEMSTRUCT& measure) {
    if (measure.CtlType != ODT_MENU || !is_listed(measure.itemID)) return;
    const tk::Id item = static_cast<tk::Id>(measure.itemID);
    // The whole caption, the tab and the right part included.
    const std::string text = tk::getText(item);
    measure.itemWidth = static_cast<UINT>(tk::measureTextExtents(item, text)[0] + EXTRA_WIDTH);
    measure.itemHeight = ITEM_HEIGHT;
    tk::setEventReturnValue(1);
}

void draw_text(HDC dc, std::string text, RECT& rectangle, UINT format) {
    DrawTextExA(dc, text.data(), static_cast<int>(text.size()), &rectangle, format, nullptr);
}

void draw_item(DRAWITEMSTRUCT& draw) {
    if (draw.CtlType != ODT_MENU || !is_listed(draw.itemID)) return;
    const tk::Id item = static_cast<tk::Id>(draw.itemID);
    const CaptionParts text = split_caption(tk::getText(item));
    const HDC dc = draw.hDC;
    const bool selected = draw.itemState & ODS_SELECTED;
    const bool grayed = draw.itemState & ODS_GRAYED;

    const COLORREF old_background = SetBkColor(dc, tk::systemColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const COLORREF old_text = SetTextColor(dc, tk::systemColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const UINT edge = selected ? BDR_RAISEDOUTER : BDR_SUNKENOUTER;
    if (grayed) SetTextColor(dc, tk::systemColor(COLOR_GRAYTEXT));

    // Everything is placed from the item's own left side: Wine's popup menus
    // start their items a few pixels in, where the picture would otherwise
    // cover its cell's edge and lose its last column to the background.
    RECT& r = draw.rcItem;
    const int left = r.left;
    RECT cell{left, r.top, left + CELL_WIDTH, r.bottom};
    draw_edge(dc, &cell, edge, BF_RIGHT | BF_BOTTOM);
    const int index = menu_image_index[item];
    if (index != -1) {
        // A grayed item's picture gets the grayed bit times 4, which is no
        // blending style: it looks as usual.
        const UINT style = grayed ? ODS_GRAYED * 4 : ILD_NORMAL;
        draw_image(menu_image_list, index, dc, left + 1, r.top + 1, style);
        r.left = left + BACKGROUND_LEFT;
    }
    // No text: only the background, over the cell too when there is no picture.
    ext_text_out(dc, left + TEXT_LEFT, r.top + 2, ETO_OPAQUE, &r, nullptr, 0, nullptr);

    r.left = left + TEXT_LEFT;
    r.top += 2;
    // No DT_NOPREFIX: an "&" underlines the letter after it.
    draw_text(dc, text.left, r, DT_LEFT | DT_TOP);
    if (!text.right.empty()) {
        r.right -= RIGHT_MARGIN;
        draw_text(dc, text.right, r, DT_RIGHT);
    }
    SetBkColor(dc, old_background);
    SetTextColor(dc, old_text);
    tk::setEventReturnValue(1);
}

}  // namespace

void DrawMenuItem(tk::Id, tk::Event, const tk::Params& params) {
    if (params.size() < 3) return;
    const LPARAM lParam = params[2];
    if (params[0] == WM_MEASUREITEM) measure_item(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    if (params[0] == WM_DRAWITEM) draw_item(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
}

}  // namespace controls
