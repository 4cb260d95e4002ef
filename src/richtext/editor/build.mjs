// Builds the editor page into one folder: index.html, editor.js (TipTap and
// the page's code, bundled for the engine of Qt WebEngine 6.4, Chromium 102)
// and bridge.js (the host's message shim, injected by the host).
//   node build.mjs <output folder>
import { build } from 'esbuild';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] || join(here, 'dist');
mkdirSync(out, { recursive: true });

await build({
  entryPoints: [join(here, 'src/main.js')],
  outfile: join(out, 'editor.js'),
  bundle: true,
  format: 'iife',
  target: 'chrome102',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
});
copyFileSync(join(here, 'page/index.html'), join(out, 'index.html'));
copyFileSync(join(here, 'page/bridge.js'), join(out, 'bridge.js'));
