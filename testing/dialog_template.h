/*
 * Collects controls and serialises them into the byte layout of a DLGTEMPLATE, from which create
 * makes a modeless dialog without an owner. The buffer is rebuilt on each create, so one object
 * can make several dialogs and later ones include controls added in between. The returned window
 * is the caller's to destroy, and is null if Windows could not create it.
 */
#pragma once
// Builds a dialog template in memory, so that Windows tests can make real
// dialogs with chosen controls without a resource script.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

class DialogTemplate {
public:
    explicit DialogTemplate(const char* caption, DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT) : style_(style) {
        caption_ = caption;
    }
    // `windowClass` is one of the predefined atoms: 0x0080 button, 0x0081 edit, 0x0082 static.
    void add(WORD id, WORD windowClass, DWORD style, const char* text) {
        items_.push_back(Item{id, windowClass, style | WS_CHILD | WS_VISIBLE, text});
    }
    HWND create(DLGPROC procedure, LPARAM parameter = 0) {
        build();
        return CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                          reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()), nullptr, procedure,
                                          parameter);
    }

private:
    struct Item {
        WORD id;
        WORD windowClass;
        DWORD style;
        std::string text;
    };
    // Padding is counted from the start of the buffer; each control record has to begin on a DWORD
    // boundary.
    void align(size_t to) {
        while (bytes_.size() % to) bytes_.push_back(0);
    }
    void putWord(WORD v) { bytes_.insert(bytes_.end(), {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)}); }
    void putDword(DWORD v) {
        putWord(static_cast<WORD>(v));
        putWord(static_cast<WORD>(v >> 16));
    }
    void putText(const std::string& text) {
        // The cast through BYTE keeps characters above 0x7F from being sign-extended into wrong
        // UTF-16 units.
        for (char c : text) putWord(static_cast<BYTE>(c));
        putWord(0);
    }
    void build() {
        bytes_.clear();
        putDword(style_);
        putDword(0);
        putWord(static_cast<WORD>(items_.size()));
        putWord(0), putWord(0), putWord(200), putWord(120);
        putWord(0);  // no menu
        putWord(0);  // default class
        putText(caption_);
        // Point size and typeface belong in the template only with DS_SETFONT, so a style passed
        // to the constructor must include it, as the default does.
        putWord(8);
        putText("MS Shell Dlg");
        short y = 4;
        for (const Item& item : items_) {
            align(4);
            putDword(item.style);
            putDword(0);
            putWord(4), putWord(static_cast<WORD>(y)), putWord(80), putWord(12);
            putWord(item.id);
            // 0xFFFF announces that a class atom follows instead of a class name.
            putWord(0xFFFF);
            putWord(item.windowClass);
            putText(item.text);
            putWord(0);
            // Controls are 12 units high with a gap of 2, at y = 4, 18, 32 and so on. The eighth
            // ends at 114; a ninth would run past the dialog's height of 120.
            y += 14;
        }
    }
    DWORD style_;
    std::string caption_;
    std::vector<Item> items_;
    std::vector<BYTE> bytes_;
};

}  // namespace testing_support
