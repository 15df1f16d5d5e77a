// Where the options panel's parts go, from their measured sizes: the label and
// the free-space line on one row when they fit beside each other, the space
// line under the label when they do not, the folder button below them, and
// the panel as tall as that needs.
#pragma once

#include <windows.h>

namespace norvale {

constexpr int kOptionsPanelHeight = 98;
constexpr int kPathButtonWidth = 500;
constexpr int kPathButtonHeight = 22;

struct OptionsPanelSizes {
  int width = 0;        // the panel's client width
  SIZE label = {};      // the folder label
  SIZE space = {};      // the free-space line, wrapped at SpaceLineWidth
  int path_text = 0;    // the height of the folder path's text
  int dpi = 96;
};

struct OptionsPanelPlan {
  POINT label = {};
  POINT space = {};
  RECT path = {};
  int height = 0;  // the panel's client height
};

// The widest the free-space line may be before it wraps.
int SpaceLineWidth(int panel_width, int dpi);
OptionsPanelPlan PlanOptionsPanel(const OptionsPanelSizes& sizes);

}  // namespace norvale
