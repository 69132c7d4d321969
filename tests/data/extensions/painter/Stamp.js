function draw_start(pos) { console.log('stamp at ' + pos.x + ',' + pos.y); }
