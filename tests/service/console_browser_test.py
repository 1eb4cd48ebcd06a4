#!/usr/bin/python3
"""The staff console in a real browser (headless Chromium driven by Selenium), over the real
service and database: a paying staff member pays a withdrawal with its code, rejects another and
reverses an order, and the member's own snapshot shows the new amounts; a form without its token,
a request without a session, a looking-only account trying to pay and a wrong code are refused
and change nothing. Runs on SQLite, and on PostgreSQL too when QINGHE_TEST_POSTGRES names a
server. Screenshots of each page go to --screenshots."""

import argparse
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

MEMBER = "10001"
ALIPAY = "member.pay@example.com"
PASSWORDS = {"payer": "pay-password-1", "looker": "look-password-1"}
WAIT_SECONDS = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, condition):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"waited {WAIT_SECONDS} s for {what}")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Service_:
    def __init__(self, args, database, workdir):
        self.args, self.database = args, database
        self.port, self.console_port = free_port(), free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.console = f"http://127.0.0.1:{self.console_port}"
        self.log = open(os.path.join(workdir, "service.log"), "w")
        self.process = subprocess.Popen(
            [args.service, "serve", "--db", database, "--listen", f"127.0.0.1:{self.port}",
             "--console-listen", f"127.0.0.1:{self.console_port}", "--threads", "2"],
            stdout=self.log, stderr=self.log)
        wait_for("the console to answer", self.answers)

    def answers(self):
        try:
            urllib.request.urlopen(self.console + "/login", timeout=2).read()
            return True
        except (urllib.error.URLError, ConnectionError):
            return False

    def admin(self, *command, stdin=None):
        done = subprocess.run([self.args.service, "admin", "--db", self.database, *command],
                              input=stdin, capture_output=True, text=True, timeout=120)
        check(done.returncode == 0, f"admin {command}: {done.stderr}")
        return done.stdout

    def member_get(self, path):
        return urllib.request.urlopen(self.base + path, timeout=10).read()

    def snapshot_amounts(self):
        path = subprocess.run([self.args.member_client, "snapshot", MEMBER], capture_output=True,
                              text=True, check=True).stdout.strip()
        answer = self.member_get(path)
        return subprocess.run([self.args.member_client, "amounts"], input=answer,
                              capture_output=True, check=True).stdout.decode().split()

    def withdrawals(self):
        """id → (paid column, code) from the admin listing."""
        rows = {}
        for line in self.admin("withdrawals").splitlines()[1:-1]:
            cells = line.split("\t")
            rows[cells[0]] = (cells[6], cells[4])
        return rows

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.log.close()


def console_post(service, path, fields, cookie=None):
    """A form posted from outside the browser; returns the HTTP status."""
    request = urllib.request.Request(service.console + path,
                                     data=urllib.parse.urlencode(fields).encode(),
                                     method="POST")
    if cookie:
        request.add_header("Cookie", cookie)
    try:
        return urllib.request.urlopen(request, timeout=30).status
    except urllib.error.HTTPError as error:
        return error.code


def new_browser(workdir):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1200,800", "--lang=zh-CN",
                 f"--user-data-dir={tempfile.mkdtemp(dir=workdir)}"):
        options.add_argument(flag)
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    return webdriver.Chrome(service=Service(driver_path), options=options)


def sign_in(browser, service, name):
    browser.get(service.console + "/login")
    browser.find_element(By.ID, "name").send_keys(name)
    browser.find_element(By.ID, "password").send_keys(PASSWORDS[name])
    browser.find_element(By.ID, "sign-in").click()
    wait_for(f"{name} to be signed in", lambda: "/withdrawals" in browser.current_url)


def session_cookie(browser):
    return "; ".join(f"{c['name']}={c['value']}" for c in browser.get_cookies()
                     if c["name"] == "qh_console")


def page_token(browser):
    return browser.find_element(By.CSS_SELECTOR, "header input[name=token]").get_attribute("value")


def message(browser):
    """The message of the page a form was just posted from (none of those pages has one)."""
    wait_for("the page's answer", lambda: browser.find_elements(By.ID, "message"))
    return browser.find_element(By.ID, "message").text


def row_form(browser, row_id, action):
    row = browser.find_element(By.ID, row_id)
    return row.find_element(By.CSS_SELECTOR, f"form[action='{action}']")


def run(args, database, engine, workdir):
    shots = os.path.join(args.screenshots, engine)
    os.makedirs(shots, exist_ok=True)
    service = Service_(args, database, workdir)
    browser = None
    try:
        for name, role in (("payer", "pay"), ("looker", "look")):
            service.admin("add-staff", name, "--role", role, "--password-stdin",
                          stdin=PASSWORDS[name] + "\n")
        service.snapshot_amounts()  # the member's first snapshot makes the account
        service.admin("add-order", "--member", MEMBER, "--title", "青禾测试商品", "--fee", "200",
                      "--commission", "40", "--trade-id", "T-REVERSE")
        service.admin("add-order", "--member", MEMBER, "--title", "另一件商品", "--fee", "150",
                      "--commission", "50", "--trade-id", "T-KEEP")
        service.admin("settle", "--member", MEMBER)
        # A member withdraws only with a place in the queue (10 yuan).
        service.member_get(subprocess.run([args.member_client, "queue", MEMBER, "1", "59"],
                                          capture_output=True, text=True,
                                          check=True).stdout.strip())
        for second, amount in enumerate(("20", "15", "10")):
            path = subprocess.run([args.member_client, "withdrawal", MEMBER, ALIPAY, amount,
                                   str(second)], capture_output=True, text=True,
                                  check=True).stdout.strip()
            service.member_get(path)
        check(service.snapshot_amounts() == ["35.00", "45.00", "0.00"],
              f"amounts before: {service.snapshot_amounts()}")
        withdrawals = service.withdrawals()
        check(len(withdrawals) == 3, f"withdrawals: {withdrawals}")
        first, second, third = sorted(withdrawals, key=int)

        browser = new_browser(workdir)
        browser.get(service.console + "/withdrawals")
        wait_for("the sign-in page", lambda: "/login" in browser.current_url)
        browser.save_screenshot(os.path.join(shots, "1-login.png"))
        sign_in(browser, service, "payer")
        check(ALIPAY in browser.page_source, "the paying role sees the Alipay account in full")
        browser.save_screenshot(os.path.join(shots, "2-withdrawals.png"))

        # A wrong code pays nothing.
        form = row_form(browser, f"withdrawal-{first}", "/withdrawals/pay")
        form.find_element(By.NAME, "code").send_keys("ZZZZ")
        form.find_element(By.CSS_SELECTOR, "button").click()
        check("验证码不对" in message(browser), f"wrong code: {message(browser)}")
        browser.save_screenshot(os.path.join(shots, "3-wrong-code.png"))
        check(service.withdrawals()[first][0] == "no", "a wrong code paid the withdrawal")

        browser.get(service.console + "/withdrawals")
        form = row_form(browser, f"withdrawal-{first}", "/withdrawals/pay")
        form.find_element(By.NAME, "code").send_keys(withdrawals[first][1])
        form.find_element(By.CSS_SELECTOR, "button").click()
        check("已付款" in message(browser), f"pay: {message(browser)}")
        browser.save_screenshot(os.path.join(shots, "4-paid.png"))

        browser.get(service.console + "/withdrawals")
        row_form(browser, f"withdrawal-{second}", "/withdrawals/reject").find_element(
            By.CSS_SELECTOR, "button").click()
        check("已拒绝" in message(browser), f"reject: {message(browser)}")
        check(service.snapshot_amounts() == ["50.00", "10.00", "20.00"],
              f"amounts after paying and rejecting: {service.snapshot_amounts()}")

        browser.get(service.console + "/orders?q=" + MEMBER)
        browser.save_screenshot(os.path.join(shots, "5-orders.png"))
        row_form(browser, "order-T-REVERSE", "/orders/reverse").find_element(
            By.CSS_SELECTOR, "button").click()
        check("已撤销" in message(browser), f"reverse: {message(browser)}")
        check(service.snapshot_amounts() == ["10.00", "10.00", "20.00"],
              f"amounts after reversing: {service.snapshot_amounts()}")

        browser.get(service.console + "/member?id=" + MEMBER)
        check(browser.find_element(By.ID, "available").text == "10.00", "member page balance")
        browser.save_screenshot(os.path.join(shots, "6-member.png"))
        browser.get(service.console + "/totals")
        check(browser.find_element(By.ID, "paid-out").text == "20.00", "day's paid out")
        browser.save_screenshot(os.path.join(shots, "7-totals.png"))
        # Two imports of the same downloaded report: the console lists both, newest first.
        report = os.path.join(workdir, "orders-report.csv")
        with open(report, "w", encoding="utf-8") as out:
            out.write("trade_id,member_code,title,pieces,paid_fee,commission,state,pay_time,"
                      "changed_at\n"
                      f"T-IMPORT,{MEMBER},导入的商品,1,80.00,8.00,paid,2026-12-14 10:00:00,1765700000\n"
                      "T-STRANGER,99999,无主商品,1,10.00,1.00,paid,2026-12-14 10:00:00,1765700000\n"
                      "not,an,order\n")
        for _ in range(2):
            done = subprocess.run([args.service, "import-orders", "--db", database, "--file",
                                   report], capture_output=True, text=True, timeout=120)
            check(done.returncode == 0, f"import-orders: {done.stderr}")
        browser.get(service.console + "/imports")
        runs = browser.find_elements(By.CSS_SELECTOR, "#imports tr")[1:]
        figures = [[cell.text for cell in run.find_elements(By.TAG_NAME, "td")][1:7]
                   for run in runs]
        check(figures == [["orders-report.csv", "3", "0", "0", "1", "2"],
                          ["orders-report.csv", "3", "1", "0", "0", "2"]], f"runs: {figures}")
        refusals = runs[0].find_elements(By.CSS_SELECTOR, ".refused")
        check(len(refusals) == 2 and any("T-STRANGER" in r.text for r in refusals),
              f"refused lines: {[r.text for r in refusals]}")
        browser.save_screenshot(os.path.join(shots, "8-imports.png"))
        browser.get(service.console + "/audit")
        audit = browser.find_element(By.ID, "audit").text
        check(all(word in audit for word in ("付款", "拒绝", "撤销", "payer")), f"audit: {audit}")
        browser.save_screenshot(os.path.join(shots, "9-audit.png"))

        # Refusals, each leaving the third withdrawal and the amounts as they are.
        unchanged = service.snapshot_amounts()
        payer_cookie, payer_token = session_cookie(browser), page_token(browser)
        pay_third = {"id": third, "code": withdrawals[third][1]}
        check(console_post(service, "/withdrawals/pay", pay_third, payer_cookie) == 403,
              "a form without its token was taken")
        check(console_post(service, "/withdrawals/pay", {**pay_third, "token": "0" * 64},
                           payer_cookie) == 403, "a form with another token was taken")
        check(console_post(service, "/withdrawals/pay", {**pay_third, "token": payer_token})
              == 403, "a request without a session was taken")
        browser.find_element(By.CSS_SELECTOR, "header button").click()  # sign out
        wait_for("the sign-out", lambda: "/login" in browser.current_url)
        check(console_post(service, "/withdrawals/pay", {**pay_third, "token": payer_token},
                           payer_cookie) == 403, "a signed-out session was taken")

        sign_in(browser, service, "looker")
        check(ALIPAY not in browser.page_source, "the looking role saw the Alipay account")
        check(not browser.find_elements(By.CSS_SELECTOR, "form[action='/withdrawals/pay']"),
              "the looking role was offered a pay form")
        browser.save_screenshot(os.path.join(shots, "10-looking-only.png"))
        check(console_post(service, "/withdrawals/pay", {**pay_third, "token": page_token(browser)},
                           session_cookie(browser)) == 403, "a looking-only account paid")
        check(console_post(service, "/orders/reverse",
                           {"trade_id": "T-KEEP", "token": page_token(browser)},
                           session_cookie(browser)) == 403, "a looking-only account reversed")
        browser.get(service.console + "/imports")
        check(len(browser.find_elements(By.CSS_SELECTOR, "#imports tr")) == 3,
              "the looking role does not see the import runs")
        check(service.withdrawals()[third][0] == "no", "a refused request paid the withdrawal")
        check(service.snapshot_amounts() == unchanged, "a refused request changed the amounts")

        # Disabling an account ends its sessions at once.
        service.admin("disable-staff", "looker")
        browser.get(service.console + "/withdrawals")
        wait_for("the disabled account's session to end", lambda: "/login" in browser.current_url)

        # Repeated failures slow sign-in down: even the right password waits its turn.
        for _ in range(3):
            browser.get(service.console + "/login")
            browser.find_element(By.ID, "name").send_keys("payer")
            browser.find_element(By.ID, "password").send_keys("wrong-password")
            browser.find_element(By.ID, "sign-in").click()
            check("用户名或密码不对" in message(browser), f"wrong password: {message(browser)}")
        browser.get(service.console + "/login")
        browser.find_element(By.ID, "name").send_keys("payer")
        browser.find_element(By.ID, "password").send_keys(PASSWORDS["payer"])
        browser.find_element(By.ID, "sign-in").click()
        check("稍后再试" in message(browser), f"sign-in was not slowed: {message(browser)}")
        print(f"{engine}: console browser test passed; screenshots in {shots}")
    finally:
        if browser:
            browser.quit()
        service.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--service", required=True)
    parser.add_argument("--member-client", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        run(args, os.path.join(workdir, "console.db"), "sqlite", workdir)
        if os.environ.get("QINGHE_TEST_POSTGRES"):
            run(args, os.environ["QINGHE_TEST_POSTGRES"], "postgres", workdir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
