// The built page served from a local port for the browser test and the page bench: the
// files of one folder, with the types a browser wants for them, and a list of every file
// sent (so a caller sees which packages a page fetched). The page is served isolated
// (COOP and COEP), as a browser then gives it a finer clock: the page bench times single
// frames with it.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

// Resolves to { server, base, fetched }: base is the page's address ("http://127.0.0.1:PORT/").
function servePage(folder) {
  const fetched = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      fetched.push(file);
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ server, base: `http://127.0.0.1:${server.address().port}/`, fetched })));
}

module.exports = { servePage };
