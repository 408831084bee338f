// Shared by the browser test and the page benchmark: build/web served on a free loopback port, and
// Debian's chromium (SwiftShader's WebGL 2) driven by puppeteer-core.
import { createServer } from 'node:http';
import { mkdir, readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const kinds = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

// Serves `root` on 127.0.0.1 at a port the system picks; paths outside it are refused. `page`, when
// given, is served as the page instead of index.html.
export async function serve(root, page = null) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (page !== null && (path === '/' || path === '/index.html')) {
      response.writeHead(200, { 'Content-Type': kinds['.html'], 'Cache-Control': 'no-store' }).end(page);
      return;
    }
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(normalize(root) + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': kinds[extname(file)] || 'application/octet-stream',
                                'Cache-Control': 'no-store' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export async function launch() {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
           '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required'],
  });
}

// Resolves once `test(state)` holds for the page's test hook, or fails after `seconds`.
export async function waitFor(page, test, seconds, what) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const failed = await page.evaluate(() => window.cryptwakeFailed || null);
    if (failed) throw new Error(`the page says: ${failed}`);
    const state = await page.evaluate(() => (window.cryptwake ? window.cryptwake.state() : null));
    if (state && test(state)) return state;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(state)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The page's address for one level played from its start, with the desktop screenshot's input script
// unless `scripted` is false.
export async function levelAddress(base, source, extra = {}, scripted = true) {
  const level = await readFile(join(source, 'tools/levels/medium-8x8.json'), 'utf8');
  const params = new URLSearchParams({ seed: '7', hero: 'Knight', level, mute: '1', ...extra });
  if (scripted) params.set('inputs', await readFile(join(source, 'tests/window/start-run.jsonl'), 'utf8'));
  return `${base}?${params}`;
}

// The real game server on a free loopback port with a database of its own under `dir`; resolves once it
// says where it listens. `stop()` ends it.
export async function startServer(program, dir) {
  const { spawn } = await import('node:child_process');
  await mkdir(dir, { recursive: true });
  const child = spawn(program, ['--listen', '127.0.0.1:0', '--db', `sqlite:${join(dir, 'server.db')}`],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const stopped = new Promise((resolve) => child.once('exit', resolve));
  const port = await new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error(`${program} said nothing in 20 s`)), 20000);
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error(`${program} ended (${code}): ${said}`)); });
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const m = /^listening on 127\.0\.0\.1:(\d+)\r?\n/m.exec(said);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
  });
  return {
    url: `http://127.0.0.1:${port}`,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await stopped;
    },
  };
}
