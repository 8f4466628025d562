// Serves a folder on 127.0.0.1 only, with the types the page needs (the
// browser compiles a .wasm while it loads only when it comes as
// application/wasm).
//
//   node web/serve.mjs FOLDER [PORT]     (PORT 0: any free port)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };

export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    let name;
    try { name = decodeURIComponent(new URL(req.url, "http://x").pathname); } catch { name = ""; }
    const file = path.join(root, name === "/" ? "index.html" : name);
    fs.stat(file, (err, st) => {
      if (err || !st.isFile() || !file.startsWith(root + path.sep)) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream", "Cache-Control": "no-cache" });
      fs.createReadStream(file).pipe(res);
    });
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => ok(server));
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] ?? ".";
  const server = await serve(folder, Number(process.argv[3] ?? 8080));
  console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
