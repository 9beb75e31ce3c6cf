// A person's steps on the upload view, and what its rows show.
import { waitFor } from './page-wait.js';

// Signs in on the sign-in view with `account` ({ email, password }) and
// waits for the upload view.
export async function signIn(page, { email, password }) {
  await waitFor(page, () => document.activeElement?.id === 'email');
  await page.type('#email', email);
  await page.type('#password', password);
  await page.click('#sign-in');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
}

// Each row of the upload list as [name, state text].
export function uploadRows(page) {
  return page.$$eval('#upload-list .upload-row', (rows) =>
    rows.map((row) => [row.querySelector('.upload-name').textContent, row.querySelector('.upload-state').textContent]),
  );
}
