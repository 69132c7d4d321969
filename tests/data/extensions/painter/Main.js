var item_id = -1;
var export_id = -1;
var import_id = -1;
var panel = null;

// Paints the current cel red: one image handed to the project service, one undo step.
var handler = {
  menu_item_clicked: function () {
    var p = api.project.current_project;
    var size = p.get_size();
    var img = api.project.new_image_extended(size.x, size.y);
    for (var y = 0; y < size.y; y++) {
      for (var x = 0; x < size.x; x++) img.set_pixel(x, y, {r: 1, g: 0, b: 0, a: 1});
    }
    api.project.set_pixelcel_image(img, p.get_current_frame(), p.get_current_layer());
  }
};

var exporter = {
  override_export: function (details) {
    return details.write_file(details.export_paths[0], details.processed_images[0].image.to_png());
  }
};

function _ready() {
  panel = api.find_node(scene, 'RedPanel');
  api.panel.add_node_as_tab(panel);
  item_id = api.menu.add_menu_item(api.menu.FILE, 'Paint Red', handler);
  api.tools.add_tool('Stamp', 'Stamp', 'src/Extensions/painter/Stamp.js');
  export_id = api.export.add_export_option({extension: '.red', description: 'red png'}, exporter, 0, false);
  import_id = api.import.add_import_option('Red import', 'src/Extensions/painter/Importer.js');
}

function _exit_tree() {
  api.panel.remove_node_from_tab(panel);
  api.menu.remove_menu_item(api.menu.FILE, item_id);
  api.tools.remove_tool('Stamp');
  api.export.remove_export_option(export_id);
  api.import.remove_import_option(import_id);
}
