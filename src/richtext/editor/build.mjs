// Builds the editor page into one folder: index.html, editor.js (TipTap and
// the page's code, bundled for the engine of Qt WebEngine 6.4, Chromium 102)
// and bridge.js (the host's message shim, injected by the host).
//   node build.mjs [output folder] [node_modules folder]
// The packages are looked up in the given node_modules folder (the build
// folder's, see src/CMakeLists.txt), else beside this file.
import { copyFileSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const out = resolve(process.argv[2] || join(here, 'dist'));
const modules = resolve(process.argv[3] || join(here, 'node_modules'));
const require = createRequire(join(modules, 'package.json'));
const { build } = await import(pathToFileURL(require.resolve('esbuild')).href);
mkdirSync(out, { recursive: true });

await build({
  nodePaths: [modules],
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
