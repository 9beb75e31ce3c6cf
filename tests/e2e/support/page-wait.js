// Waits on the page's own state; on a timeout, says what the page showed.
export async function waitFor(page, predicate) {
  try {
    await page.waitForFunction(predicate, { polling: 100, timeout: 30000 });
  } catch (error) {
    const seen = await page
      .evaluate(() =>
        ['login-error', 'status-text', 'drop-title', 'drop-subtitle']
          .map((id) => `${id}: ${document.getElementById(id).textContent}`)
          .join('; '),
      )
      .catch(() => 'nothing (the page is gone)');
    throw new Error(`${error.message} for ${predicate}; the page showed ${seen}`);
  }
}
