// The slow line the cancel and resume journeys stand on, checked with curl
// as the sender: those journeys believe what it says reached the backend.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { arrivals, expectedArrivals, writeRandomFiles } from '../support/batch-files.js';
import { startDevServer } from '../support/devserver.js';
import { startSlowLink } from '../support/slow-link.js';

const MIB = 1024 * 1024;
let folder;
let server;
let link;
let token;

before(async () => {
  folder = await mkdtemp(join(tmpdir(), 'corvane-e2e-line-'));
  server = await startDevServer();
  link = await startSlowLink(server.baseUrl, { bytesPerSecond: 4 * MIB });
  const signIn = await fetch(`${link.baseUrl}/api/v1/auth/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: server.email, password: server.password }),
  });
  token = (await signIn.json()).access_token;
});

after(async () => {
  await link?.stop();
  await server?.stop();
  await rm(folder, { recursive: true, force: true });
});

function curlUpload(path) {
  const curl = spawn(
    'curl',
    ['-sS', '-o', '/dev/null', '-H', 'Expect:', '-H', `Authorization: Bearer ${token}`, '-F', `file=@${path}`,
      `${link.baseUrl}/api/v1/files/upload`],
    { stdio: 'ignore' },
  );
  return { curl, exited: new Promise((resolve) => curl.on('exit', (code, signal) => resolve({ code, signal }))) };
}

test('a whole upload goes through at the line rate and is told complete; one cut partway is told cut, and the backend keeps nothing of it', async () => {
  const [whole, cut] = await writeRandomFiles(folder, ['whole.pdf', 'cut.pdf'], 16 * MIB);

  const startedAt = Date.now();
  assert.deepEqual(await curlUpload(whole.path).exited, { code: 0, signal: null });
  const seconds = (Date.now() - startedAt) / 1000;
  assert.ok(seconds >= 3, `16 MiB at 4 MiB/s went through in ${seconds} s`);
  const [delivered] = link.uploads();
  assert.deepEqual(
    { filename: delivered.filename, complete: delivered.complete, closedByApp: delivered.closedByApp },
    { filename: 'whole.pdf', complete: true, closedByApp: false },
  );
  assert.equal(delivered.bodyBytes, delivered.contentLength);

  const sending = curlUpload(cut.path);
  await link.uploadPartway(1, 2 * MIB);
  sending.curl.kill('SIGKILL');
  await sending.exited;
  const ended = await link.uploadEnded(1);
  assert.equal(ended.filename, 'cut.pdf');
  assert.equal(ended.complete, false);
  assert.ok(ended.closedByApp && ended.bodyBytes < ended.contentLength);
  assert.deepEqual(await arrivals(server), expectedArrivals([whole]));
});
