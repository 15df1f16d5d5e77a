// The tooltip registry: tool ids, their elements and rectangles, and the
// tooltip control kept in step when the host has one.
#include "som/som_manager.h"

namespace norvale {
namespace {

static_assert(sizeof(TTTOOLINFOW) == 48, "the tool record the control expects");

TTTOOLINFOW ToolRecord(HWND owner, int id) {
  TTTOOLINFOW info = {};
  info.cbSize = sizeof(info);
  info.hwnd = owner;
  info.uId = static_cast<UINT_PTR>(id);
  return info;
}

}  // namespace

// Each element keeps at most one tool per key: a repeated key returns 0 and adds nothing. A new
// tool takes the smallest unused id from 1 up, so ids freed by RemoveToolsOf come back: with 1 and
// 3 taken, the next is 2.
int CSomToolTipAdpater::AddToolFor(CSomWnd* element, int key, const RECT* rect, int dx, int dy) {
  auto& keys = element_tools_[element];
  if (keys.count(key)) return 0;
  int id = 1;
  while (tools_.count(id)) ++id;
  // A null rect stores an empty rect and marks the tool as covering the whole element.
  Tool tool = {element, key, rect == nullptr, rect ? *rect : RECT{}};
  tools_[id] = tool;
  keys[key] = id;
  if (tooltip_) {
    RECT area = element->rect();
    // A given rect is element-relative: with the element at (10,20) and rect {0,0,5,5}, the
    // control gets {10,20,15,25}, before dx and dy shift it.
    if (rect) {
      area = *rect;
      OffsetRect(&area, element->rect().left, element->rect().top);
    }
    OffsetRect(&area, dx, dy);
    TTTOOLINFOW info = ToolRecord(tool_owner_, id);
    info.rect = area;
    info.hinst = GetModuleHandleW(nullptr);
    info.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  return id;
}

void CSomToolTipAdpater::RemoveToolsOf(CSomWnd* element) {
  auto found = element_tools_.find(element);
  if (found == element_tools_.end()) return;
  for (const auto& key_and_id : found->second) {
    tools_.erase(key_and_id.second);
    if (tooltip_) {
      TTTOOLINFOW info = ToolRecord(tool_owner_, key_and_id.second);
      ::SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
  }
  element_tools_.erase(found);
}

// Sends nothing to the control; with both handles cleared, tools added later are only recorded.
void CSomToolTipAdpater::ForgetTools() {
  tools_.clear();
  element_tools_.clear();
  tooltip_ = nullptr;
  tool_owner_ = nullptr;
}

CSomWnd* CSomToolTipAdpater::ToolOwner(int tool_id) const {
  auto found = tools_.find(tool_id);
  return found == tools_.end() ? nullptr : found->second.element;
}

}  // namespace norvale
