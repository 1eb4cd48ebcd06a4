/*
 * Holds the console's pages as Mustache source. A page template is rendered first, then kLayout is
 * rendered with that page as content, with a title and, for a signed-in session, the staff
 * section. Double braces escape values, and only {{{content}}} is inserted raw. Every form that
 * changes something posts a hidden token field. The hasX flags beside each list exist because a
 * section over a list repeats once per item, so a table's header needs a flag of its own.
 */
#include "service/console/console_templates.h"

namespace qinghe::service::console_templates {

// `content` is a page already rendered from its own template, so it is inserted as it is.
const std::string_view kLayout = R"html(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>{{title}} - 青禾后台</title>
<style>
body{font-family:"Noto Sans CJK SC","WenQuanYi Micro Hei",sans-serif;margin:0;color:#222}
header{background:#2e7d32;color:#fff;padding:8px 16px;display:flex;gap:16px;align-items:center}
header a{color:#fff}header form{margin-left:auto}
main{padding:16px}table{border-collapse:collapse;margin:8px 0}
td,th{border:1px solid #ccc;padding:4px 8px;text-align:left}th{background:#f1f8e9}
.money{text-align:right}.refused{color:#b71c1c}.done{color:#1b5e20}
</style></head><body>
{{#staff}}<header><strong>青禾后台</strong>
<a href="/withdrawals">待付提现</a><a href="/orders">订单</a><a href="/member">会员</a>
<a href="/totals">当日汇总</a><a href="/imports">导入记录</a><a href="/audit">操作记录</a>
<form method="post" action="/logout"><span>{{name}}（{{roleText}}）</span>
<input type="hidden" name="token" value="{{token}}"><button type="submit">退出</button></form>
</header>{{/staff}}
<main><h1>{{title}}</h1>
{{{content}}}
</main></body></html>
)html";

// The message paragraph appears only when message is non-empty. The form posts name, password and
// token to /login.
const std::string_view kSignIn =
    R"html({{#message}}<p class="refused" id="message">{{message}}</p>{{/message}}
<form method="post" action="/login" id="login">
<input type="hidden" name="token" value="{{token}}">
<p><label>用户名 <input name="name" id="name" autocomplete="username"></label></p>
<p><label>密码 <input name="password" id="password" type="password" autocomplete="current-password"></label></p>
<p><button type="submit" id="sign-in">登录</button></p>
</form>
)html";

// kind picks the paragraph's class, such as refused or done from the layout's styles, and back is
// the link target.
const std::string_view kMessage = R"html(<p class="{{kind}}" id="message">{{message}}</p>
<p><a href="{{back}}" id="back">返回</a></p>
)html";

// canPay is tested both for the header row and inside each row. Inside a row section Mustache
// looks a name up in the row first and then in the page context, so canPay and token can be given
// once for the whole page. Paying posts id and a code; refusing posts id only.
const std::string_view kWithdrawals = R"html(<table id="withdrawals">
<tr><th>编号</th><th>会员</th><th>金额（元）</th><th>支付宝账号</th><th>申请时间</th>{{#canPay}}<th>付款</th><th>拒绝</th>{{/canPay}}</tr>
{{#withdrawals}}<tr id="withdrawal-{{key}}"><td>{{key}}</td><td><a href="/member?id={{member}}">{{member}}</a></td>
<td class="money">{{amount}}</td><td>{{alipay}}</td><td>{{appliedAt}}</td>
{{#canPay}}<td><form method="post" action="/withdrawals/pay"><input type="hidden" name="token" value="{{token}}">
<input type="hidden" name="id" value="{{key}}"><input name="code" size="6" placeholder="验证码" aria-label="验证码">
<button type="submit">已付款</button></form></td>
<td><form method="post" action="/withdrawals/reject"><input type="hidden" name="token" value="{{token}}">
<input type="hidden" name="id" value="{{key}}"><button type="submit">拒绝</button></form></td>{{/canPay}}</tr>
{{/withdrawals}}</table>
{{^withdrawals}}<p>没有待付的提现。</p>{{/withdrawals}}
)html";

// searched keeps the not-found message off the first visit, before any q is given. canSettle and
// canReverse decide, row by row, which of the two forms appears.
const std::string_view kOrders = R"html(<form method="get" action="/orders"><label>会员号或订单号
<input name="q" value="{{query}}" id="q"></label><button type="submit">查找</button></form>
{{#searched}}{{^orders}}<p id="message">没有找到订单。</p>{{/orders}}{{/searched}}
{{#hasOrders}}<table id="orders">
<tr><th>订单号</th><th>会员</th><th>商品</th><th>金额（元）</th><th>返利（元）</th><th>付款时间</th><th>状态</th>{{#canPay}}<th>操作</th>{{/canPay}}</tr>
{{#orders}}<tr id="order-{{tradeId}}"><td>{{tradeId}}</td><td><a href="/member?id={{member}}">{{member}}</a></td><td>{{title}}</td>
<td class="money">{{paidFee}}</td><td class="money">{{commission}}</td><td>{{payTime}}</td><td>{{state}}</td>
{{#canPay}}<td>{{#canSettle}}<form method="post" action="/orders/settle"><input type="hidden" name="token" value="{{token}}">
<input type="hidden" name="trade_id" value="{{tradeId}}"><button type="submit">结算</button></form>{{/canSettle}}
{{#canReverse}}<form method="post" action="/orders/reverse"><input type="hidden" name="token" value="{{token}}">
<input type="hidden" name="trade_id" value="{{tradeId}}"><button type="submit">撤销</button></form>{{/canReverse}}</td>{{/canPay}}</tr>
{{/orders}}</table>{{/hasOrders}}
)html";

// member is a section over a single object, so its fields and its nested lists render once, when
// the member was found.
const std::string_view kMember = R"html(<form method="get" action="/member"><label>会员号
<input name="id" value="{{query}}" id="member-id"></label><button type="submit">查看</button></form>
{{#searched}}{{^member}}<p id="message">没有这个会员。</p>{{/member}}{{/searched}}
{{#member}}<table id="balance"><tr><th>会员号</th><td>{{memberId}}</td></tr>
<tr><th>可提现（元）</th><td class="money" id="available">{{available}}</td></tr>
<tr><th>待付（元）</th><td class="money" id="pending">{{pending}}</td></tr>
<tr><th>已付（元）</th><td class="money" id="paid-out">{{paidOut}}</td></tr>
<tr><th>加入时间</th><td>{{createdAt}}</td></tr></table>
<h2>排队位置</h2>{{^places}}<p>没有排队位置。</p>{{/places}}
{{#hasPlaces}}<table><tr><th>位置</th><th>购买时间</th><th>已返还</th></tr>
{{#places}}<tr><td>{{position}}</td><td>{{boughtAt}}</td><td>{{paidOut}}</td></tr>{{/places}}</table>{{/hasPlaces}}
<h2>订单</h2>{{^orders}}<p>没有订单。</p>{{/orders}}
{{#hasOrders}}<table><tr><th>订单号</th><th>商品</th><th>返利（元）</th><th>付款时间</th><th>状态</th></tr>
{{#orders}}<tr><td>{{tradeId}}</td><td>{{title}}</td><td class="money">{{commission}}</td><td>{{payTime}}</td><td>{{state}}</td></tr>{{/orders}}</table>{{/hasOrders}}
<h2>提现</h2>{{^withdrawals}}<p>没有提现。</p>{{/withdrawals}}
{{#hasWithdrawals}}<table><tr><th>编号</th><th>金额（元）</th><th>申请时间</th><th>状态</th></tr>
{{#withdrawals}}<tr><td>{{key}}</td><td class="money">{{amount}}</td><td>{{appliedAt}}</td><td>{{state}}</td></tr>{{/withdrawals}}</table>{{/hasWithdrawals}}
{{/member}}
)html";

// Here orders is a count, not a list.
const std::string_view kTotals = R"html(<form method="get" action="/totals"><label>日期
<input name="day" value="{{day}}" id="day" placeholder="2024-03-09"></label><button type="submit">查看</button></form>
<table id="totals"><tr><th>订单数</th><td id="order-count">{{orders}}</td></tr>
<tr><th>订单金额（元）</th><td class="money">{{paidFees}}</td></tr>
<tr><th>返利（元）</th><td class="money" id="commission">{{commission}}</td></tr>
<tr><th>已付提现笔数</th><td>{{payments}}</td></tr>
<tr><th>已付提现（元）</th><td class="money" id="paid-out">{{paidOut}}</td></tr></table>
)html";

// A listing without forms: nothing on this page posts.
const std::string_view kAudit = R"html(<p>操作记录只能查看，不能修改。</p>
{{^records}}<p>还没有操作记录。</p>{{/records}}
{{#hasRecords}}<table id="audit"><tr><th>时间</th><th>员工</th><th>操作</th><th>操作前</th><th>操作后</th></tr>
{{#records}}<tr><td>{{at}}</td><td>{{staff}}</td><td>{{action}}</td><td>{{before}}</td><td>{{after}}</td></tr>{{/records}}</table>{{/hasRecords}}
)html";

// {{.}} renders each string of refusals itself, escaped like every other value.
const std::string_view kImportRuns =
    R"html(<p>每次导入订单报表（命令或定时）的结果，最新的在前。</p>
{{^runs}}<p>还没有导入记录。</p>{{/runs}}
{{#hasRuns}}<table id="imports"><tr><th>时间</th><th>来源</th><th>读入</th><th>新增</th><th>变更</th><th>未变</th><th>拒收</th><th>拒收的行</th></tr>
{{#runs}}<tr><td>{{at}}</td><td>{{source}}</td><td class="money">{{read}}</td><td class="money">{{added}}</td><td class="money">{{changed}}</td><td class="money">{{unchanged}}</td><td class="money">{{refused}}</td>
<td>{{#refusals}}<div class="refused">{{.}}</div>{{/refusals}}</td></tr>{{/runs}}</table>{{/hasRuns}}
)html";

}  // namespace qinghe::service::console_templates
