#include "Services/Tools.h"

#include "Classes/Palettes.h"

Tools& Tools::instance() {
  static Tools tools;
  return tools;
}

Tools::Tools() {
  Palettes::instance().active_button_source = [this] { return active_button; };
}

Tools::~Tools() { Palettes::instance().active_button_source = nullptr; }
