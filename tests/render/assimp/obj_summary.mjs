// An independent reading of OBJ models for the model import tests: assimp (in WebAssembly)
// reads each file given and, per material, the triangle count, the area and the box of its
// triangles are written one line a material to the output file:
//   name triangles area minx miny minz maxx maxy maxz
// Usage: node obj_summary.mjs OUTPUT INPUT.obj...
import { createRequire } from 'module';
import { readFileSync, writeFileSync } from 'fs';
import { fileURLToPath } from 'url';
import { dirname, join, basename } from 'path';

const require = createRequire(import.meta.url);
const assimpjs = require(join(dirname(fileURLToPath(import.meta.url)), 'node_modules', 'assimpjs'));
const ajs = await assimpjs();
const [output, ...inputs] = process.argv.slice(2);
const lines = [];
for (const input of inputs) {
  const files = new ajs.FileList();
  files.AddFile(basename(input), new Uint8Array(readFileSync(input)));
  const result = ajs.ConvertFileList(files, 'assjson');
  if (!result.IsSuccess() || result.FileCount() < 1) {
    lines.push(`# ${basename(input)} unreadable`);
    continue;
  }
  const scene = JSON.parse(new TextDecoder().decode(result.GetFile(0).GetContent()));
  const names = scene.materials.map(m => (m.properties.find(p => p.key === '?mat.name') || {}).value);
  const totals = new Map();
  for (const mesh of scene.meshes || []) {
    const name = names[mesh.materialindex];
    const t = totals.get(name) || { triangles: 0, area: 0, lo: [Infinity, Infinity, Infinity], hi: [-Infinity, -Infinity, -Infinity] };
    const v = mesh.vertices;
    for (const face of mesh.faces) {
      if (face.length !== 3) continue;
      const [a, b, c] = face.map(i => [v[3 * i], v[3 * i + 1], v[3 * i + 2]]);
      const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]], w = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
      const n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
      t.area += Math.hypot(...n) / 2;
      t.triangles += 1;
      for (const p of [a, b, c])
        for (let k = 0; k < 3; ++k) {
          t.lo[k] = Math.min(t.lo[k], p[k]);
          t.hi[k] = Math.max(t.hi[k], p[k]);
        }
    }
    totals.set(name, t);
  }
  for (const [name, t] of [...totals].sort()) lines.push([name, t.triangles, t.area, ...t.lo, ...t.hi].join(' '));
}
writeFileSync(output, lines.join('\n') + '\n');
