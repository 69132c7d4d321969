function initiate_import(path, image) { console.log('red import of ' + path); }
