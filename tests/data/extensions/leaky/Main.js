// Adds a menu item and never removes it.
function _ready() { api.menu.add_menu_item(api.menu.EDIT, 'Left Behind', {}); }
